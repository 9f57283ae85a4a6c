/*
 * Holds a second constant table, of short texts, each with the names that masking must remove and
 * the phrases that it must leave. Most rows are a sentence or a few lines built around one cue,
 * such as a greeting, a field label, a list dash or a possessive, so a miss points at a narrow
 * cause. The early groups mainly test whether names are found, and the last group has no people at
 * all and tests only for masking too much. There is no code to call and no state.
 */
#pragma once

// Held-out texts for the masking rates: letters, e-mails, notes, signatures, lists and rotas with
// people of many cultures, and the companies, places, headings and programs a reader keeps. They
// were written before the masker's present person rules and are never used to tune them: a rule
// that fails here is not changed by looking at which rows it misses. Each name is spelled as in
// its text; a person counts as masked when the spelling no longer stands in the masked text.

#include <initializer_list>

namespace MaskerHeldOut {

// Filled by position like any aggregate, and the two lists have the same type: swapping them
// compiles and turns the expected result round, so names would have to stay and firms to go. Both
// lists are written out in the rows, {} included, and each row fills at least one of them. There
// is no genre or head count here, so a rate taken from this table counts spellings, not distinct
// people.
struct Note {
    // An ordinary literal, so line breaks are written as \n. Long texts are split into adjacent
    // literals that the compiler joins with nothing between them. The space at the end of a piece
    // is therefore part of the text: without it, "Your claim " and "has been passed" would run
    // together as "claimhas" and the sample would change.
    const char *text;
    // Spellings can contain each other, and then their results are linked. The first note lists 4
    // strings for 2 people: two full names and the two given names. If a full name is left in the
    // header lines, its given name still stands there too, and both entries fail; if only the
    // greeting is missed, just the given name fails. Possessives are listed without the 's, so the
    // bare name has to go whatever happens to the ending.
    std::initializer_list<const char *> people;
    // An empty list does not mean that the text holds nothing worth keeping. The cleaning rota
    // names four weekdays and lists none, and a few sentences mention a firm that is not listed,
    // so masking those goes unmeasured here. Where a firm's name contains a surname, the whole
    // name is the entry, legal form included, and masking just the surname already breaks it.
    std::initializer_list<const char *> keep;
};

// The group comments mark what a run of rows tests, so put a new row under the one that fits. From
// the row on exporting photos down to the end, the people list is empty: whatever is masked there
// is a false alarm. Being inline const, the table is shared by the source files that include it,
// and the arrays behind its lists live as long as the table does.
inline const Note notes[] = {
    // E-mails and letters.
    {"From: Wiremu Tāwhiri\nTo: Halldóra Sigurðardóttir\nSubject: Quarterly Accounts\n\nHalldóra, the figures from "
     "Nordlys Shipping AS are in the shared folder.\nCheers,\nWiremu",
     {"Wiremu Tāwhiri", "Halldóra Sigurðardóttir", "Halldóra", "Wiremu"}, {"Quarterly Accounts", "Nordlys Shipping AS"}},
    {"Private and confidential\nFunmilayo Adeyinka-Cole\n3 Tannery Row\nKendal\n\nDear Mrs Adeyinka-Cole,\nYour claim "
     "has been passed to Kestrel Assurance plc.\nYours sincerely,\nDevinder Sahota\nClaims Team",
     {"Funmilayo Adeyinka-Cole", "Adeyinka-Cole", "Devinder Sahota"}, {"Kestrel Assurance plc", "Kendal", "Claims Team"}},
    {"To: Lwazi Mkhize\nCc: Oona Brannigan; Pilar Echeverría\nSubject: Site Visit\n\nThe scaffolders arrive at eight.",
     {"Lwazi Mkhize", "Oona Brannigan", "Pilar Echeverría"}, {"Site Visit"}},
    {"Thanks again for your help with the planning appeal.\n\nWarmly,\nSefa Ekinci\nSenior Planner | Aldersgate Homes Ltd",
     {"Sefa Ekinci"}, {"Senior Planner", "Aldersgate Homes Ltd"}},
    {"Sehr geehrte Frau Brandstätter,\nanbei die Nebenkostenabrechnung der Stadtwerke Rosenheim GmbH. Die Heizkosten "
     "Abrechnung folgt im Mai.\nMit freundlichen Grüßen\nLeopold Achleitner",
     {"Brandstätter", "Leopold Achleitner"}, {"Stadtwerke Rosenheim GmbH", "Heizkosten Abrechnung"}},
    {"Estimada Señora Villalobos:\nLe escribo de parte de Don Anselmo sobre la factura de Transportes Iturbide S.L.",
     {"Villalobos", "Anselmo"}, {"Transportes Iturbide S.L."}},
    {"Geachte Mevrouw Verhoeven-Dijkstra,\nDe offerte van Bakkerij Van Dongen B.V. is bijgevoegd.",
     {"Verhoeven-Dijkstra"}, {"Bakkerij Van Dongen B.V."}},
    {"Kære Fru Skovgaard, tak for brevet. Herr Obermaier hat auch angerufen.", {"Skovgaard", "Obermaier"}, {}},
    {"Pani Jadwiga Sobczak przyjdzie jutro; Piekarnia Zawadzki Sp. z o.o. wystawiła fakturę.", {"Jadwiga Sobczak"},
     {"Piekarnia Zawadzki Sp. z o.o."}},
    {"Signora Ferraguti called about the invoice from Tessitura Brambilla S.p.A.; Mme Duchesne will pay it.",
     {"Ferraguti", "Duchesne"}, {"Tessitura Brambilla S.p.A."}},
    {"Le devis de Menuiserie Lefèvre SARL est arrivé ; Madame Ravenel l'a signé.", {"Ravenel"}, {"Menuiserie Lefèvre SARL"}},
    {"Hi Kalolaine,\nCould you send me the photos from the christening?\nThanks,\nBeatriz", {"Kalolaine", "Beatriz"}, {}},
    {"Thank you, Mbali, for the lovely dinner! Next time we cook.", {"Mbali"}, {}},
    {"See you at eight.\n\nZainab", {"Zainab"}, {}},
    // Fields, capitals, minutes.
    {"Guardian: Mahlet Tesfaye\nEmergency: Yohannes Girma\nAllergies: Penicillin", {"Mahlet Tesfaye", "Yohannes Girma"},
     {"Penicillin"}},
    {"Host: Rangi Parata\nVenue: Oriel Hall\nDate: 12 June", {"Rangi Parata"}, {"Oriel Hall"}},
    {"PATIENT: ABIOLA OKONJO\nREFERRED BY: DR TAVITA LEAUPEPE\nWARD: 7B", {"ABIOLA OKONJO", "TAVITA LEAUPEPE"}, {}},
    {"Chair: Dagny Halvorsen\nMinutes: Anwar Chowdhury\nApologies received from Cormac Ó Súilleabháin.",
     {"Dagny Halvorsen", "Anwar Chowdhury", "Cormac Ó Súilleabháin"}, {}},
    {"Attendees: Siosaia Fifita, Rahel Berhane and Mirela Kovačević", {"Siosaia Fifita", "Rahel Berhane", "Mirela Kovačević"},
     {}},
    {"Pickups this week\nMonday: Kalani\nWednesday: Aigerim\nFriday: Tomasso", {"Kalani", "Aigerim", "Tomasso"}, {}},
    // Lists and rotas.
    {"Cleaning rota\nIfeoluwa – Monday\nBjørnar – Tuesday\nXochitl – Wednesday\nDumisani – Thursday",
     {"Ifeoluwa", "Bjørnar", "Xochitl", "Dumisani"}, {}},
    {"Volunteers for Saturday:\n- Paora Ngata\n- Siddiqa Rahimi\n- Emil Virtanen\n- Ludmila Horáková",
     {"Paora Ngata", "Siddiqa Rahimi", "Emil Virtanen", "Ludmila Horáková"}, {}},
    {"Shortlist\n1. Kaveh Tehrani, architect\n2. Anahit Petrosyan, surveyor\n3. Sokha Chhim, builder",
     {"Kaveh Tehrani", "Anahit Petrosyan", "Sokha Chhim"}, {}},
    {"Jasna Petrović\nFlat 4\n18 Kingfisher Walk\nNorwich", {"Jasna Petrović"}, {}},
    // Sentences: said, with, for, possessives, and, cues.
    {"Nkechi said the landlord will fix the gutter, and Bolat agreed to pay half.", {"Nkechi", "Bolat"}, {}},
    {"We borrowed Thandeka's car and stayed at Radomir's flat near the harbour.", {"Thandeka", "Radomir"}, {}},
    {"Lunch with Ayumi on Thursday, then a call with Ferenc about the roof.", {"Ayumi", "Ferenc"}, {}},
    {"Thank-you card for Guadalupe & Teodoro, and flowers for Marit.", {"Guadalupe", "Teodoro", "Marit"}, {}},
    {"Ask Keziah whether the van is free. Tell Oluchi the keys are under the mat.", {"Keziah", "Oluchi"}, {}},
    {"Ngaio fed the cat and Ihaia watered the plants.", {"Ngaio", "Ihaia"}, {}},
    {"I bought a gift for Ximena and a card from Baptiste.", {"Ximena", "Baptiste"}, {}},
    {"I'm travelling with Ayesha to Marrakesh in April.", {"Ayesha"}, {"Marrakesh"}},
    {"Sterling Abernethy and Marigold Quennell signed as witnesses.", {"Sterling Abernethy", "Marigold Quennell"}, {}},
    {"Met Haruka Nishimoto and Daisuke Kawabata at the ryokan.", {"Haruka Nishimoto", "Daisuke Kawabata"}, {}},
    {"Nguyễn Thị Lan and Pham Quoc Bao joined; so did Seo-yeon Baek.", {"Nguyễn Thị Lan", "Pham Quoc Bao", "Seo-yeon Baek"},
     {}},
    {"Rasha Al-Khatib passed the forms to Farzaneh Karimi.", {"Rasha Al-Khatib", "Farzaneh Karimi"}, {}},
    {"Transportes Iturbide delivered the boxes to Itziar Goikoetxea.", {"Itziar Goikoetxea"}, {}},
    {"The invoice from Bakkerij Smulders is wrong - ask Joost about it.", {"Joost"}, {}},
    // Small letters.
    {"rang tamar benhaim about the boiler; she'll ask her brother yonatan.", {"tamar benhaim", "yonatan"}, {}},
    {"told uncle tevita about the keys. ask aroha to feed the cat.", {"tevita", "aroha"}, {}},
    // Kept: companies, places, headings, programs, German nouns.
    {"Export the photos from Darktable, then open them in Inkscape or Krita.", {}, {"Darktable", "Inkscape", "Krita"}},
    {"Firefox crashed again, so Thunderbird lost the draft.", {}, {"Firefox", "Thunderbird"}},
    {"We drove from Porto to Coimbra and then on to Salamanca.", {}, {"Porto", "Coimbra", "Salamanca"}},
    {"The conference moves from Helsinki to Tallinn next spring.", {}, {"Helsinki", "Tallinn"}},
    {"Project Overview\nScope and Deliverables\nRisk Register", {}, {"Project Overview", "Scope and Deliverables", "Risk Register"}},
    {"Household Insurance Renewal\nPolicy Schedule\nClaims History", {}, {"Household Insurance Renewal", "Policy Schedule", "Claims History"}},
    {"Agenda\n1. Treasurer's Report\n2. Garden Maintenance\n3. Any Other Business", {},
     {"Treasurer's Report", "Garden Maintenance", "Any Other Business"}},
    {"Bramble & Finch Architects LLP sent the plans; Holloway Joinery quoted too.", {},
     {"Bramble & Finch Architects LLP", "Holloway Joinery"}},
    {"The router came from Vaskinen Oy and the sofa from Söderholm Möbler AB.", {}, {"Vaskinen Oy", "Söderholm Möbler AB"}},
    {"Pension statements came from Allianz SE and Zurich Insurance.", {}, {"Allianz SE", "Zurich Insurance"}},
    {"Banco Sabadell charged a fee and Ryanair refunded the flight.", {}, {"Banco Sabadell", "Ryanair"}},
    {"The Green Party and the Liberal Democrats met at Westminster Abbey.", {},
     {"Green Party", "Liberal Democrats", "Westminster Abbey"}},
    {"Bitte die Hausordnung beachten. Treppenhaus Reinigung ist am Freitag, die Müll Abfuhr am Montag.", {},
     {"Hausordnung", "Treppenhaus Reinigung", "Müll Abfuhr"}},
    {"Installed:\n- Blender\n- Audacity\n- Shotwell", {}, {"Blender", "Audacity", "Shotwell"}},
    {"Stops:\n- York\n- Durham\n- Newcastle", {}, {"York", "Durham", "Newcastle"}},
    {"Contents\n- Introduction\n- Methods\n- Results", {}, {"Introduction", "Methods", "Results"}},
};

} // namespace MaskerHeldOut
