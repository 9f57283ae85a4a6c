#pragma once

// A stage of name masking: whether a run names an organisation or a thing called after someone
// rather than a person: a legal form after it ("Pengelly Roofing Ltd", "Siemens AG"), a firm's
// word in it or "& Co" after it, a head noun of an institution at its end ("Kernow Trust",
// "Polmear Council") or before "of" ("Bank of Scotland"), a disease, a syndrome or an institution
// after its possessive ("Crohn's disease", "Selwyn's College"), a shop's name in the possessive
// after "at" or "from" ("at Sainsbury's"). Any thread.

#include "Platform/Masking/MaskingText.h"
#include "Platform/Masking/NameRuns.h"

namespace NameMasking {

class NameWords;

// How much the run's words and what follows them say organisation. decisive: a legal form or
// "& Co" after it, a disease's or a law's noun or an institution after its possessive, or the
// legal form itself after "&" ("Co" in "Pascoe & Co"); listed: a word of the hand lists of firms'
// and institutions' words, a head noun before "of", a shop's possessive. A listed cue is a hint
// the reading weighs against the name lexicon, never a verdict of its own.
enum class OrganisationCue { none, listed, decisive };
OrganisationCue organisationCue(const MaskingText &text, const NameWords &words, const NameRun &run);

// Any cue at all.
bool organisation(const MaskingText &text, const NameWords &words, const NameRun &run);

// Given names alone before a head noun that is also a surname: a person ("Lucy College", "Mary
// Anne Bank").
bool givenNamesBeforeSurnameHead(const MaskingText &text, const NameWords &words, const NameRun &run);

// Whether the lower-cased word heads an institution's name ("college", "surgery", "council").
bool institutionHead(const QString &lower);

} // namespace NameMasking
