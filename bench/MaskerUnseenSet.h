/*
 * Supplies a fixed table of sample texts with hand-written expected answers, and contains no logic
 * of its own. Each row pairs one text with a label, a language code, a number and five lists of
 * strings, so code that masks the text can compare its output with those lists. The rows are
 * grouped by language, and the element type comes from HeldOutCase.h, whose members the rows fill
 * by position. Because the table is an inline constant in a header, every source file that
 * includes it shares the same array, and its length follows from the rows.
 */
#pragma once

// A held-out set of unseen texts for the names level, in English, German, French, Spanish, Dutch,
// Italian, Polish and Portuguese: obituaries, programmes, newsletters, rotas, court lists, lab
// notebooks, listings, acknowledgements, cast lists, museum labels, match reports, show notes,
// chat logs, forum posts, reviews, bug comments, references, subtitles, contact exports, mail
// headers, tables, notes, handovers, letters, recipes, quizzes, adverts, press releases, minutes,
// itineraries, inventories, receipts and forms.
//
// It was written before the rules it measures were changed, and it is measured once, when they are
// done: nobody tunes a rule, a list or a tagger by looking at it, and nothing prints its texts or
// names.
//
// Each case lists, spelled exactly as in its text, every mention of a person, the things a careful
// reader keeps, numbered lines that must stay whole at the names level, the contact, account and
// identity details that must be masked at both levels, and the numbers a reader keeps. A string
// counts at each of its occurrences as a whole word, the longest string of a list first. Every
// other word of a text is an ordinary word that the masked text must still hold.

#include "HeldOutCase.h"

namespace MaskerUnseenSet {

using Case = HeldOut::Case;

// The number counts people, not strings: the obituary has 4 for five strings because "Ambrose"
// repeats GARRETSON, while the tax letter has 6 for five because "Okonjo-Reyes" covers a couple.
// Longest first, "GARRETSON, Ambrose Leland" claims its own "Ambrose", leaving one bare match in
// "Ambrose worked". Spellings differing in case, such as "Radomir" and "radomir", need separate
// entries. Empty braces hold a list's position, so they can't be dropped from the middle of a row.
// Adjacent literals join: a missing comma fuses two entries silently, and wrapped text needs its
// space before the break. Label and language don't identify a row; "product review", "en" occurs
// twice.
inline const Case cases[] = {
    // English.
    {"obituary", "en", 4,
     "GARRETSON, Ambrose Leland, died peacefully at Marlow Cottage Hospice on 3 November, aged 87. Beloved husband "
     "of the late Winifred, devoted father of Corinna and Tobias, and a proud grandad. Ambrose worked for forty years "
     "at Halvorsen Glass in Stourbridge and never missed a Sunday at the Crown and Anchor. Funeral at St Barnabas "
     "Church, Lye, on Friday 21 November at 11.30am. Family flowers only; donations to the Black Country Air "
     "Ambulance.",
     {"GARRETSON, Ambrose Leland", "Ambrose", "Winifred", "Corinna", "Tobias"},
     {"Marlow Cottage Hospice", "Halvorsen Glass", "Stourbridge", "Crown and Anchor", "St Barnabas Church", "Lye",
      "Black Country Air Ambulance", "November", "Friday", "Sunday"},
     {}, {}, {"11.30am", "87"}},
    {"death notice", "en", 3,
     "QUAYLE Bernadette (nee Ruddock). Passed away suddenly at home in Ramsey on 12th March 2025. Loving mum of "
     "Declan, sister of Finbar. Service at Ballaugh Old Church, Monday 24th March, 2pm, then Ramsey Cemetery. All "
     "enquiries to Kinvig & Sons Funeral Directors, tel. 01624 812 447.",
     {"QUAYLE Bernadette", "Ruddock", "Declan", "Finbar"},
     {"Ramsey", "Ballaugh Old Church", "Ramsey Cemetery", "Kinvig & Sons Funeral Directors", "March", "Monday"},
     {}, {"01624 812 447"}, {"12th March 2025", "2pm"}},
    {"wedding programme", "en", 7,
     "The Marriage of Philippa Undset & Oluwaseun Adebanjo\nSaturday 14 June, Holy Trinity, Tewkesbury\n\n"
     "Order of Service\n1. Entrance of the Bride: Canon in D\n2. Welcome by the Revd Hilary Gaskin\n"
     "3. Reading: Sonnet 116, read by Imogen Undset\n4. The Vows\n5. Hymn: Love Divine, All Loves Excelling\n"
     "6. Signing of the Register\n\nBest man: Tunde Adebanjo. Bridesmaids: Saffron Petrakis and little Mireille. "
     "Reception to follow at Puckrup Barn, bar open until midnight.",
     {"Philippa Undset", "Oluwaseun Adebanjo", "Hilary Gaskin", "Imogen Undset", "Tunde Adebanjo", "Saffron Petrakis",
      "Mireille"},
     {"Holy Trinity", "Tewkesbury", "Order of Service", "Canon in D", "Sonnet 116", "Love Divine, All Loves Excelling",
      "Puckrup Barn", "Saturday", "June"},
     {"1. Entrance of the Bride: Canon in D", "4. The Vows", "5. Hymn: Love Divine, All Loves Excelling",
      "6. Signing of the Register"},
     {}, {}},
    {"funeral programme", "en", 5,
     "A Celebration of the Life of Cornelius 'Neil' Ashdown-Frye\n1941 – 2025\n\nWelcome – Pastor Ebun Okonkwo\n"
     "Tribute – his daughter Rosalind\nPoem: Do Not Stand at My Grave and Weep, read by grandson Kieran\n"
     "Committal at Lawnswood Crematorium\n\nThe family thank the staff of Ward 14 at Leeds General Infirmary and "
     "Nurse Abigail Thorncroft for her kindness. Refreshments afterwards at the Woodhouse Cricket Club.",
     {"Cornelius 'Neil' Ashdown-Frye", "Ebun Okonkwo", "Rosalind", "Kieran", "Abigail Thorncroft"},
     {"Do Not Stand at My Grave and Weep", "Lawnswood Crematorium", "Ward 14", "Leeds General Infirmary",
      "Woodhouse Cricket Club"},
     {}, {}, {"1941", "2025"}},
    {"club newsletter", "en", 5,
     "Cheddon Fitzpaine Allotment Society – Autumn Newsletter\n\nWhat a season! Congratulations to Gwendolyn Pryce, "
     "whose marrow (11.4 kg) took first prize at the Taunton Flower Show, and to Ravi Subramaniam for the best "
     "onions. The water trough by plot 23 is fixed, thanks to Osgood. Subs are £18 for a full plot, payable to our "
     "treasurer Lettice Omondi by 30 September. Please don't leave netting on the paths – Bert nearly broke his "
     "ankle. Seed swap in the Village Hall, Sunday 2pm.",
     {"Gwendolyn Pryce", "Ravi Subramaniam", "Osgood", "Lettice Omondi", "Bert"},
     {"Cheddon Fitzpaine Allotment Society", "Autumn Newsletter", "Taunton Flower Show", "Village Hall",
      "September", "Sunday"},
     {}, {}, {"11.4 kg", "£18", "plot 23", "30 September"}},
    {"parish rota", "en", 8,
     "St Aldhelm's – Flower & Coffee Rota, Advent\n\n30 Nov  Flowers: Mrs Pennycuick   Coffee: Jasper & Ngozi\n"
     "7 Dec   Flowers: Dorothea Vance   Coffee: the Haldanes\n14 Dec  Flowers: Mrs Pennycuick   Coffee: Ignatius\n"
     "21 Dec  Flowers: Oona Brackley   Coffee: Fr Tadeusz\n\nIf you can't do your week please swap and tell "
     "Dorothea. Milk is in the vestry fridge; the urn takes 20 minutes.",
     {"Pennycuick", "Jasper", "Ngozi", "Dorothea Vance", "Haldanes", "Ignatius", "Oona Brackley", "Tadeusz",
      "Dorothea"},
     {"St Aldhelm's", "Advent"},
     {}, {}, {"30 Nov", "7 Dec", "14 Dec", "21 Dec", "20 minutes"}},
    {"conference programme", "en", 6,
     "NorthSec Data Day 2025 – Programme, Hall B\n09:15 Opening remarks – Dr Leocadia Farnsworth (University of "
     "Strathclyde)\n09:45 Keynote: Differential Privacy in Practice – Prof. Emeka Nwachukwu\n11:00 Panel: Open "
     "Data and the NHS, chaired by Harriet Voskuijlen, with Sunil Batra and Greer McAllister\n12:30 Lunch "
     "(sponsored by Quillon Analytics)\n14:00 Lightning talks, hosted by Fenwick Oduya\nSlides will be on the "
     "conference site after the event.",
     {"Leocadia Farnsworth", "Emeka Nwachukwu", "Harriet Voskuijlen", "Sunil Batra", "Greer McAllister",
      "Fenwick Oduya"},
     {"NorthSec Data Day 2025", "Hall B", "University of Strathclyde", "Differential Privacy in Practice", "NHS",
      "Quillon Analytics"},
     {}, {}, {"09:15", "09:45", "11:00", "12:30", "14:00"}},
    {"court list", "en", 5,
     "IN THE COUNTY COURT AT BRISTOL\nDaily Cause List – Tuesday 9 December\nBefore District Judge Amberley\n"
     "Court 3, 10:00\nK04BS218  Severn Vale Housing Ltd v Mr Lucius Dankworth (possession)\n"
     "K05BS771  Ms Priti Raghunathan v Clearwater Motors Ltd\n14:00 Fast track: Arkwright v Hollingdrake\n"
     "Parties should arrive 30 minutes early. Enquiries: Bristol Civil Justice Centre.",
     {"Amberley", "Lucius Dankworth", "Priti Raghunathan", "Arkwright", "Hollingdrake"},
     {"COUNTY COURT AT BRISTOL", "Daily Cause List", "Severn Vale Housing Ltd", "Clearwater Motors Ltd",
      "Bristol Civil Justice Centre", "Tuesday", "December"},
     {}, {}, {"K04BS218", "K05BS771", "Court 3", "10:00"}},
    {"lab notebook", "en", 5,
     "Lab book – p. 142\n3/2  Ran the Western again with the new anti-GFAP lot (Abcam ab7260). Bands at ~50 kDa, "
     "cleaner than Tuesday. Yusuf says the transfer buffer was old – remade 1 L. Gel 2 loaded by Marguerite.\n"
     "Asked Dr Kettleborough about the –80 freezer; she says rack C belongs to the Okoro group now. Tmrw: ask "
     "ingrid for the spare blocking milk.",
     {"Yusuf", "Marguerite", "Kettleborough", "ingrid", "Okoro"},
     {"Western", "Abcam", "Tuesday"},
     {}, {}, {"p. 142", "ab7260", "50 kDa", "1 L"}},
    {"estate agent listing", "en", 1,
     "GUIDE PRICE £385,000 – Ashcombe Road, Weston-super-Mare\nA handsome three-bedroom Edwardian semi moments "
     "from Ashcombe Park and the seafront. Bay-fronted lounge, kitchen/diner with Rangemaster cooker, south-facing "
     "garden, gas central heating. Close to St Anne's Primary and the station. Viewing strictly by appointment "
     "with Harrow & Lisle – ask for Blessing, 01934 622 905. Council Tax band C. EPC D.",
     {"Blessing"},
     {"Ashcombe Road", "Weston-super-Mare", "Edwardian", "Ashcombe Park", "Rangemaster", "St Anne's Primary",
      "Harrow & Lisle", "Council Tax"},
     {}, {"01934 622 905"}, {"£385,000"}},
    {"book acknowledgements", "en", 7,
     "Acknowledgements\n\nThis book would not exist without my agent, Perpetua Lindqvist-Ray, who believed in it "
     "when I did not, or my editor at Harbinger Press, Caius Mbatha. Thanks to the librarians of the Mitchell "
     "Library in Glasgow, to Aoife for reading every draft, and to my writing group – Hamish, Tolu and Beatriz – "
     "for their patience. Chapter 7 first appeared, in a different form, in The Dark Horse Review. Finally, to "
     "Evander: for everything.",
     {"Perpetua Lindqvist-Ray", "Caius Mbatha", "Aoife", "Hamish", "Tolu", "Beatriz", "Evander"},
     {"Acknowledgements", "Harbinger Press", "Mitchell Library", "Glasgow", "Chapter 7", "The Dark Horse Review"},
     {}, {}, {}},
    {"dedication", "en", 2,
     "For my grandmother, Zuleika Farrokhzad, who taught me to read in a kitchen in Isfahan, and for Ottilie, who "
     "asked the question this book tries to answer. Any errors that remain are mine alone; the maps were drawn by "
     "the Cartographic Unit of the University of Leicester.",
     {"Zuleika Farrokhzad", "Ottilie"},
     {"Isfahan", "Cartographic Unit", "University of Leicester"},
     {}, {}, {}},
    {"theatre programme", "en", 8,
     "THE WINTER'S TALE – Cast\nLeontes ............ Ashwin Pillai\nHermione ........... Clementine Ruddle\n"
     "Perdita ............ Niamh O'Dowd\nAutolycus .......... Barnaby Quartermaine\nPaulina ............ "
     "Temitope Adewale\n\nDirector: Solveig Arneberg  Lighting: Cosmo Fairclough\nStage Manager: Rhiannon Pugh\n"
     "The Rosehill Players thank the Beacon Arts Centre, Whitehaven, and Copeland Borough Council. Running time "
     "about 2 hours 40 minutes, with one interval.",
     {"Ashwin Pillai", "Clementine Ruddle", "Niamh O'Dowd", "Barnaby Quartermaine", "Temitope Adewale",
      "Solveig Arneberg", "Cosmo Fairclough", "Rhiannon Pugh"},
     {"THE WINTER'S TALE", "Leontes", "Hermione", "Perdita", "Autolycus", "Paulina", "Rosehill Players",
      "Beacon Arts Centre", "Whitehaven", "Copeland Borough Council"},
     {}, {}, {"2 hours 40 minutes"}},
    {"museum label", "en", 2,
     "Tea caddy, c. 1790\nMahogany with satinwood inlay, made in the workshop of Seddon & Sons, London. The caddy "
     "belonged to Mrs Araminta Coldicott of Bath, whose initials are inlaid on the lid; her niece Sophronia "
     "left it to the museum in 1911. Lent by the Holburne Museum. Accession no. 1911.47.",
     {"Araminta Coldicott", "Sophronia"},
     {"Seddon & Sons", "London", "Bath", "Holburne Museum"},
     {}, {}, {"c. 1790", "1911", "1911.47"}},
    {"match report", "en", 6,
     "Kirkby Wanderers 2 Ormskirk Town 1\nA scrappy first half came alive on 38 minutes when Dillon Oakes curled "
     "one in from the edge of the box. Ormskirk levelled through Mateusz Grabowiecki just after the break, but "
     "Wanderers kept pressing and sub Kofi Annor-Brew headed the winner from a Jed Sowerby corner in the 86th "
     "minute. Keeper Rory Blenkinsop made two fine saves late on. Manager Conleth Dunne said: 'Oakes was "
     "different class today.' Man of the match: Sowerby. Next up: away at Prescot Cables on Saturday.",
     {"Dillon Oakes", "Mateusz Grabowiecki", "Kofi Annor-Brew", "Jed Sowerby", "Rory Blenkinsop", "Conleth Dunne",
      "Oakes", "Sowerby"},
     {"Kirkby Wanderers", "Ormskirk Town", "Ormskirk", "Wanderers", "Prescot Cables", "Saturday"},
     {}, {}, {"38 minutes", "86th minute"}},
    {"podcast show notes", "en", 4,
     "Episode 63 – The Salt Road\nThis week Marisa and Jovan are joined by historian Dr Ffion Llewelyn-Bates to talk "
     "about the salt trade between Cheshire and Wales. We cover Nantwich brine pits, the Roman road at Middlewich, "
     "and why Ffion thinks the Domesday survey gets it wrong. Producer: Okechukwu Ibe. Music by Bluewater "
     "Sessions. Chapters: 00:00 intro, 04:12 brine pits, 31:50 listener questions.",
     {"Marisa", "Jovan", "Ffion Llewelyn-Bates", "Ffion", "Okechukwu Ibe"},
     {"The Salt Road", "Cheshire", "Wales", "Nantwich", "Middlewich", "Domesday", "Bluewater Sessions"},
     {}, {}, {"Episode 63", "00:00", "04:12", "31:50"}},
    {"irc log", "en", 2,
     "[21:04] <gravelpit> anyone around who knows the build farm?\n[21:05] <quarrydog> depends what broke\n"
     "[21:05] <gravelpit> arm64 runner keeps timing out on the linker step\n[21:06] <quarrydog> that's Radomir's "
     "box, he rebooted it tuesday\n[21:07] <gravelpit> ok, I'll ping radomir tomorrow\n[21:09] <quarrydog> or ask "
     "Saoirse, she has the keys to the rack in Dublin\n[21:10] <gravelpit> cheers, filed as ticket 4471",
     {"Radomir", "radomir", "Saoirse"},
     {"Dublin", "gravelpit", "quarrydog"},
     {}, {}, {"21:04", "21:10", "ticket 4471", "arm64"}},
    {"discord log", "en", 3,
     "Thornback — Today at 18:22\nraid tonight still on? need a healer\nvelvetmoth — Today at 18:23\nyeah 8pm server "
     "time. Eilidh said she can heal if Cosimo brings the tank\nThornback — Today at 18:25\ncosimo is on nights this "
     "week lol\nvelvetmoth — Today at 18:26\nthen ask Thandiwe, she has the gear from last season\nThornback — Today "
     "at 18:27\nok pinging her now, meet at the Ashen Gate",
     {"Eilidh", "Cosimo", "cosimo", "Thandiwe"},
     {"Thornback", "velvetmoth", "Ashen Gate"},
     {}, {}, {"18:22", "18:27", "8pm"}},
    {"forum post", "en", 2,
     "Re: Worcester Bosch 30i losing pressure\n\nHad exactly this last winter. Pressure dropped from 1.5 to 0.5 bar "
     "overnight. The Gas Safe bloke (Lenny Fothergill, very good, covers Redditch and Bromsgrove) found the PRV "
     "was weeping into the condensate pipe. New valve was about £40 plus an hour's labour. My neighbour Hyacinth "
     "had the same fault on a Vaillant, so it's not just Worcester. Check the pipe outside for a drip first.",
     {"Lenny Fothergill", "Hyacinth"},
     {"Worcester Bosch 30i", "Gas Safe", "Redditch", "Bromsgrove", "Vaillant", "Worcester"},
     {}, {}, {"1.5", "0.5 bar", "£40"}},
    {"product review", "en", 1,
     "★★☆☆☆ Not what I expected\nBought the Kestrel Pro 2 blender for smoothies. The jug cracked after three weeks "
     "and the seal leaks. Customer service (a very polite lady called Perpetua) offered a replacement but it took "
     "eighteen days to arrive. For £89.99 I expected better. The Nutribullet we had before lasted five years. "
     "Would not recommend.",
     {"Perpetua"},
     {"Kestrel Pro 2", "Nutribullet"},
     {}, {}, {"£89.99"}},
    {"product review", "en", 2,
     "Five stars for the Greystoke walking boots. Wore them on the Pennine Way from Edale to Kirk Yetholm, 268 "
     "miles, and no blisters at all. My husband Alasdair bought the same pair in a 10 and his are still going too. "
     "The shop in Hathersage was great; the young man, Dev, let me try four sizes. Buy half a size up.",
     {"Alasdair", "Dev"},
     {"Greystoke", "Pennine Way", "Edale", "Kirk Yetholm", "Hathersage"},
     {}, {}, {"268 miles"}},
    {"bug tracker comment", "en", 3,
     "#2214 Export to CSV drops the last row\n\nReported by Wilhelmina Achterberg.\n\nReproduced on 4.2.1 with the "
     "attached file: 500 rows in, 499 out. It looks like the writer flushes before the final newline. Assigning "
     "to Ikenna since he touched CsvWriter last. @bartosz.lenk can you check whether 4.1 had the same issue? "
     "Workaround for now: add an empty line at the end of the sheet. Milestone: 4.2.2.",
     {"Wilhelmina Achterberg", "Ikenna", "bartosz.lenk"},
     {"CSV", "CsvWriter"},
     {}, {}, {"#2214", "4.2.1", "500 rows", "499", "4.2.2"}},
    {"bibtex references", "en", 7,
     "@article{tidal2019,\n  author  = {Ndiaye, Serigne and Holmqvist, Britta and O'Rourke, Padraig},\n"
     "  title   = {Tidal Mixing in Shallow Estuaries},\n  journal = {Journal of Coastal Research},\n  volume  = {35},\n"
     "  pages   = {112--130},\n  year    = {2019}\n}\n@book{saltmarsh2008,\n  author    = {Van Tassel, Marigold},\n"
     "  title     = {Salt Marsh Ecology},\n  publisher = {Cambridge University Press},\n  year      = {2008}\n}\n"
     "@inproceedings{coastal2021,\n  author = {Zhou Yiming and Castellanos, Ines and Kirabo, Ssemanda},\n"
     "  booktitle = {Proceedings of Coastal Dynamics}, year = {2021}\n}",
     {"Ndiaye, Serigne", "Holmqvist, Britta", "O'Rourke, Padraig", "Van Tassel, Marigold", "Zhou Yiming",
      "Castellanos, Ines", "Kirabo, Ssemanda"},
     {"Tidal Mixing in Shallow Estuaries", "Journal of Coastal Research", "Salt Marsh Ecology",
      "Cambridge University Press", "Proceedings of Coastal Dynamics"},
     {}, {}, {"112--130", "2019", "2008", "2021"}},
    {"reference list", "en", 6,
     "References\n1. Okafor-Lindley, R. & Brannigan, T. (2017) Sleep and shift work in nursing. London: Routledge.\n"
     "2. Mistry, J., Haugland, E. and Pereira-Stott, C. (2020) ‘Night shifts and cortisol’, Occupational Medicine, "
     "70(4), pp. 255–261.\n3. Dunkerley, H. (2011) The Tired Ward. Manchester: Carcanet.",
     {"Okafor-Lindley, R.", "Brannigan, T.", "Mistry, J.", "Haugland, E.", "Pereira-Stott, C.", "Dunkerley, H."},
     {"References", "Sleep and shift work in nursing", "Routledge", "Occupational Medicine", "The Tired Ward",
      "Carcanet", "London", "Manchester"},
     {}, {}, {"2017", "2020", "70(4)", "pp. 255–261", "2011"}},
    {"subtitles", "en", 3,
     "47\n00:03:12,400 --> 00:03:15,100\nAUGUSTINE: You told Marjorie you'd be back by six.\n\n48\n"
     "00:03:15,300 --> 00:03:18,900\nI did. Then the ferry from Oban was cancelled.\n\n49\n00:03:19,200 --> "
     "00:03:22,050\nAnd you couldn't ring? Not once, Fergal?\n\n50\n00:03:22,400 --> 00:03:24,000\n(door slams)",
     {"AUGUSTINE", "Marjorie", "Fergal"},
     {"Oban"},
     {}, {}, {"00:03:12,400", "00:03:15,100", "00:03:24,000"}},
    {"ldif export", "en", 2,
     "dn: cn=Hollis Ferreday,ou=people,dc=brackwater,dc=org\nobjectClass: inetOrgPerson\ncn: Hollis Ferreday\n"
     "sn: Ferreday\ngivenName: Hollis\nmail: h.ferreday@brackwater.org\ntelephoneNumber: +44 113 496 0518\n"
     "title: Facilities Manager\n\ndn: cn=Ondrej Vavrinec,ou=people,dc=brackwater,dc=org\ncn: Ondrej Vavrinec\n"
     "sn: Vavrinec\ngivenName: Ondrej\nmail: ondrej.v@brackwater.org\ntitle: Network Engineer",
     {"Hollis Ferreday", "Ferreday", "Hollis", "Ondrej Vavrinec", "Vavrinec", "Ondrej"},
     {"Facilities Manager", "Network Engineer", "inetOrgPerson"},
     {}, {"h.ferreday@brackwater.org", "+44 113 496 0518", "ondrej.v@brackwater.org"}, {}},
    {"xml contact export", "en", 2,
     "<contacts>\n  <contact id=\"c17\">\n    <name>Leontyne Abernethy</name>\n    <company>Farrow Brothers "
     "Removals</company>\n    <phone type=\"mobile\">07700 900 384</phone>\n    <email>leontyne.a@mailbox.test"
     "</email>\n  </contact>\n  <contact id=\"c18\">\n    <name>Gaspard Wedderburn</name>\n    <company>Tay "
     "Valley Joinery</company>\n    <phone type=\"work\">01382 555 019</phone>\n  </contact>\n</contacts>",
     {"Leontyne Abernethy", "Gaspard Wedderburn"},
     {"Farrow Brothers Removals", "Tay Valley Joinery"},
     {}, {"07700 900 384", "leontyne.a@mailbox.test", "01382 555 019"}, {"c17", "c18"}},
    {"mbox headers", "en", 3,
     "From melisande.crabtree@fernhill.test Thu Oct  9 08:14:22 2025\nReturn-Path: <melisande.crabtree@fernhill.test>\n"
     "From: Melisande Crabtree <melisande.crabtree@fernhill.test>\nTo: Bram Oyelowo <bram@oyelowo-design.test>\n"
     "Cc: Ishbel Carnegie <i.carnegie@fernhill.test>\nSubject: Logo files for the Harvest Fair poster\n"
     "Date: Thu, 9 Oct 2025 08:14:22 +0100\n\nBram – the printers need the vector files by Monday. Ishbel has the "
     "old ones if you can't find them. M.",
     {"Melisande Crabtree", "Bram Oyelowo", "Ishbel Carnegie", "Bram", "Ishbel", "M."},
     {"Harvest Fair", "Monday"},
     {}, {"melisande.crabtree@fernhill.test", "bram@oyelowo-design.test", "i.carnegie@fernhill.test"},
     {"08:14:22", "9 Oct 2025"}},
    {"markdown table", "en", 4,
     "## Volunteer drivers – December\n\n| Date | Driver | Route | Car |\n|---|---|---|---|\n| Mon 1 | Percival "
     "Agyeman | Hexham – Corbridge | Skoda Octavia |\n| Wed 3 | Lowri Bevan-Tate | Haltwhistle loop | own car |\n"
     "| Fri 5 | Percival Agyeman | Hexham – Corbridge | Skoda Octavia |\n| Mon 8 | Ignacy Wolanin | Allendale | "
     "minibus |\n\nPetrol receipts to Constance by the 20th please.",
     {"Percival Agyeman", "Lowri Bevan-Tate", "Ignacy Wolanin", "Constance"},
     {"Volunteer drivers", "Hexham", "Corbridge", "Skoda Octavia", "Haltwhistle", "Allendale", "December"},
     {}, {}, {}},
    {"org-mode notes", "en", 4,
     "* TODO Renew house insurance                                  :home:\n  DEADLINE: <2025-11-30 Sun>\n"
     "  - quote from Aviva £412, from Direct Line £389\n  - ask Fabrizio if his broker is any good\n"
     "* DONE Book MOT for the Corsa\n  CLOSED: [2025-10-14 Tue 16:02]\n  - Kwik Fit on Dalry Road, 9am\n"
     "* TODO Birthday present for Wrenna\n  - she likes detective novels? check with Ulrike\n"
     "  - budget £30, or go halves with Benedikt",
     {"Fabrizio", "Wrenna", "Ulrike", "Benedikt"},
     {"Aviva", "Direct Line", "MOT", "Corsa", "Kwik Fit", "Dalry Road"},
     {}, {}, {"£412", "£389", "£30", "9am"}},
    {"shift handover", "en", 5,
     "Handover – Ward 7 (Elm), night to day, 07:30\nBed 4: Mr Hollingworth, post-op day 2, pain controlled, obs "
     "stable, NEWS 1. Wife Glenys phoning at 9.\nBed 9: Mrs Adaeze Obi, awaiting CT, nil by mouth from midnight.\n"
     "Bed 12: discharged 05:10 with son.\nStaffing: Ngaire off sick, bank nurse Florin covering until 15:00. "
     "Controlled drugs checked and signed. Pharmacy still owes us the insulin pens.",
     {"Hollingworth", "Glenys", "Adaeze Obi", "Ngaire", "Florin"},
     {"Ward 7", "Elm", "CT", "Pharmacy"},
     {}, {}, {"07:30", "Bed 4", "Bed 9", "Bed 12", "05:10", "15:00"}},
    {"shift handover", "en", 3,
     "Security log – Gatehouse, Harrowgate Retail Park\n22:00 Took over from Stanislav. All units locked except "
     "Pets at Home (alarm fault reported, ref INC-55812).\n23:40 Van parked by the Currys loading bay, driver said "
     "he was waiting for Mr Featherstonehaugh. Moved him on.\n02:15 Patrol done. Handed keys to Maryam at 06:00.",
     {"Stanislav", "Featherstonehaugh", "Maryam"},
     {"Gatehouse", "Harrowgate Retail Park", "Pets at Home", "Currys"},
     {}, {}, {"22:00", "INC-55812", "23:40", "02:15", "06:00"}},
    {"vet letter", "en", 3,
     "Brambleside Veterinary Practice\n4 Mill Lane, Ludlow SY8 1BB\n\nDear Mrs Tregothnan,\n\nRe: Biscuit (Border "
     "Terrier, male neutered, 9 years)\n\nThank you for bringing Biscuit in on 16 September. His bloods show mildly "
     "raised liver values, so we suggest a recheck in six weeks. Please continue the Denamarin once daily. If he "
     "stops eating, call us on 01584 873 220.\n\nKind regards,\nEsperanza Whitlock BVSc MRCVS\nfor Mr Devereux",
     {"Tregothnan", "Esperanza Whitlock", "Devereux"},
     {"Brambleside Veterinary Practice", "Biscuit", "Border Terrier", "Denamarin", "September", "BVSc", "MRCVS"},
     {}, {"4 Mill Lane, Ludlow SY8 1BB", "01584 873 220"}, {"9 years", "16 September"}},
    {"dentist letter", "en", 2,
     "Smile Studio Dental Care, 88 Queen's Parade, Cheltenham GL50 1RX\n\nDear Aurelio Santangelo,\n\nYour six-month "
     "check-up with Dr Rukhsana Qadir is due. Please book online or call 01242 510 661. NHS Band 1 treatment costs "
     "£27.40. If you have moved, let reception know. We are closed on bank holidays.",
     {"Aurelio Santangelo", "Rukhsana Qadir"},
     {"Smile Studio Dental Care", "NHS"},
     {}, {"88 Queen's Parade, Cheltenham GL50 1RX", "01242 510 661"}, {"£27.40", "Band 1"}},
    {"recipe blog", "en", 3,
     "Nonna Filomena's Lemon Ricotta Cake\n\nMy grandmother Filomena made this every Easter in Sorrento, and my "
     "cousin Dario still argues about the zest. Serves 8.\n\n250g ricotta\n3 eggs\n180g caster sugar\nzest of 2 "
     "Amalfi lemons\n\nBake at 170°C for 40 minutes. Photos: Harriet Penhaligon. Recipe tested in a Smeg oven; "
     "yours may run hotter.",
     {"Filomena", "Dario", "Harriet Penhaligon"},
     {"Lemon Ricotta Cake", "Easter", "Sorrento", "Amalfi", "Smeg"},
     {}, {}, {"250g", "180g", "170°C", "40 minutes"}},
    {"quiz sheet", "en", 2,
     "The Fox & Hounds Quiz – Round 3: Geography\n1. Which river flows through Kraków?\n2. What is the capital of "
     "Burkina Faso?\n3. Mount Kosciuszko is in which country?\n4. Lake Titicaca lies between Peru and which other "
     "country?\n\nQuizmaster tonight: Lorcan. Answers marked by Philomena at the bar. Team entry £2 each, max 6.",
     {"Lorcan", "Philomena"},
     {"The Fox & Hounds Quiz", "Round 3", "Geography", "Kraków", "Burkina Faso", "Mount Kosciuszko",
      "Lake Titicaca", "Peru"},
     {"1. Which river flows through Kraków?", "2. What is the capital of Burkina Faso?",
      "4. Lake Titicaca lies between Peru and which other country?"},
     {}, {"£2"}},
    {"crossword", "en", 1,
     "Saturday Cryptic No. 4,518 – prize puzzle\nAcross\n1 Baker's first loaf turned into bread (5)\n5 Sailor "
     "hugs a dog in Devon (7)\nDown\n2 River Exe, briefly, runs back (4)\nSolution next week. Congratulations to "
     "last week's winner, Mrs Olwen Treharne of Pontypridd, who wins a Collins dictionary.",
     {"Olwen Treharne"},
     {"Saturday Cryptic", "Devon", "River Exe", "Pontypridd", "Collins"},
     {}, {}, {"No. 4,518"}},
    {"job advert", "en", 1,
     "Kitchen Porter – The Drover's Rest, Keswick\n£12.60 per hour, 30–40 hours a week, staff meals and "
     "accommodation available. Weekends essential. No experience needed; Head Chef Bartholomew Ingleby will train "
     "you. Apply with a short CV to jobs@droversrest.test or pop in and ask for the duty manager. Closing date "
     "31 January.",
     {"Bartholomew Ingleby"},
     {"Kitchen Porter", "The Drover's Rest", "Keswick", "Head Chef", "CV"},
     {}, {"jobs@droversrest.test"}, {"£12.60", "30–40 hours", "31 January"}},
    {"press release", "en", 3,
     "FOR IMMEDIATE RELEASE\nTamarisk Foods opens £6m bakery in Corby\n\nTamarisk Foods today opened its new bakery "
     "on the Earlstrees Industrial Estate, creating 140 jobs. The site was opened by Councillor Ayodele Fashola, "
     "leader of North Northamptonshire Council. Managing director Caspian Whitelaw said the plant would bake "
     "two million crumpets a week. Media contact: Persephone Lyle, 01536 407 118, press@tamariskfoods.test.",
     {"Ayodele Fashola", "Caspian Whitelaw", "Persephone Lyle"},
     {"Tamarisk Foods", "Corby", "Earlstrees Industrial Estate", "North Northamptonshire Council"},
     {}, {"01536 407 118", "press@tamariskfoods.test"}, {"£6m", "140 jobs"}},
    {"residents minutes", "en", 6,
     "Minutes – Larchfield Court Residents' Association, 18 November, Community Room\nPresent: Hortense Baptiste "
     "(chair), Wojciech Zaremba, Anand Kulkarni, Pippa Drinkwater\nApologies: Clodagh Furlong\n1. Minutes of the "
     "last meeting agreed\n2. Bins: Wojciech reported the recycling was missed twice; the chair will write to "
     "Sandwell Council\n3. Lift: Otis engineer booked for 2 December\n4. AOB: Pippa asked about the broken light "
     "on Beeches Walk\nNext meeting 20 January. Thanks to Mr Lindow for the biscuits.",
     {"Hortense Baptiste", "Wojciech Zaremba", "Anand Kulkarni", "Pippa Drinkwater", "Clodagh Furlong", "Wojciech",
      "Pippa", "Lindow"},
     {"Larchfield Court Residents' Association", "Community Room", "Sandwell Council", "Otis", "Beeches Walk",
      "November", "January"},
     {"1. Minutes of the last meeting agreed", "3. Lift: Otis engineer booked for 2 December"},
     {}, {"18 November", "20 January"}},
    {"genealogy note", "en", 6,
     "Notes on the Pendergast line\nJosiah Pendergast (b. 1838, Skibbereen) m. Honora Keohane 1861 at Drimoleague. "
     "Emigrated to Liverpool c. 1866. Children: Michael Francis (1862), Brigid (1864), Cornelius (1867, the "
     "first born in England). 1881 census has Honora as a widow and laundress living on Kew Street in Everton. Ask cousin "
     "Rosheen about the family Bible.",
     {"Josiah Pendergast", "Honora Keohane", "Michael Francis", "Brigid", "Cornelius", "Honora", "Rosheen",
      "Pendergast"},
     {"Skibbereen", "Drimoleague", "Liverpool", "England", "Kew Street", "Everton", "Bible"},
     {}, {}, {"1838", "1861", "c. 1866", "1862", "1864", "1867", "1881"}},
    {"travel itinerary", "en", 4,
     "Itinerary – Lisbon & Porto, 4–11 May\nDay 1: arrive LIS 13:05 on TP1357. Transfer with Sintra Taxis, driver "
     "Anselmo will hold a sign. Hotel Almirante, Rua Augusta.\nDay 3: day trip to Sintra, guide Leonor.\nDay 5: "
     "train to Porto (Alfa Pendular, 10:39, coach 4).\nTravellers: Eustace & Ngaio Hammersley. Booking ref "
     "KQ7XRT. Emergency line +44 20 7946 0321.",
     {"Anselmo", "Leonor", "Eustace & Ngaio Hammersley"},
     {"Lisbon", "Porto", "Sintra Taxis", "Hotel Almirante", "Rua Augusta", "Sintra", "Alfa Pendular"},
     {}, {"+44 20 7946 0321"}, {"13:05", "TP1357", "10:39", "KQ7XRT", "4–11 May"}},
    {"rental inventory", "en", 3,
     "Inventory & Schedule of Condition – Flat 2, 17 Tolworth Gardens, Surbiton KT6 7DS\nPrepared by Lindqvist "
     "Property Checks for landlord Mr Ifeoluwa Adeyemo; tenant Bettina Corrigan.\nLiving room: IKEA Ektorp sofa, "
     "grey, small stain on left arm. Curtains: cream, fair.\nKitchen: Bosch dishwasher, working. Hob: 4 rings, "
     "clean.\nMeter readings: gas 04871, electric 33120.\nSigned by Colm Garrity (clerk) on 1 August.",
     {"Ifeoluwa Adeyemo", "Bettina Corrigan", "Colm Garrity"},
     {"Lindqvist Property Checks", "IKEA", "Ektorp", "Bosch", "Living room", "Kitchen", "August"},
     {}, {"Flat 2, 17 Tolworth Gardens, Surbiton KT6 7DS"}, {"04871", "33120", "1 August"}},
    {"receipt", "en", 1,
     "HALLORAN'S HARDWARE\nUnit 3, Riverside Trading Estate, Kendal LA9 6NH\nVAT No. GB 284 6610 52\n\n2x Screws 4x40 box     7.98\n"
     "1x Ronseal Fence Life 5L   21.00\n1x Stanley knife         6.49\nTOTAL                   35.47\nCARD (VISA "
     "**** 4417)\nYou were served by: Mehmet\nThank you – returns within 28 days with receipt",
     {"Mehmet"},
     {"HALLORAN'S HARDWARE", "Ronseal Fence Life", "Stanley"},
     {}, {"Unit 3, Riverside Trading Estate, Kendal LA9 6NH"}, {"GB 284 6610 52", "7.98", "21.00", "6.49", "35.47", "28 days"}},
    {"consent form", "en", 2,
     "Thornbury Primary School – Year 5 trip to the Bristol Aquarium, Thursday 12 March\nCost £14.50 (includes "
     "coach). Please return by Friday 6 March.\n\nI give permission for my child ..... Ottoline Marchbanks-Ruiz ..... "
     "to attend.\nMedical needs: mild asthma, inhaler in bag.\nEmergency contact: Fidelma (mum) 07700 900 712\n"
     "Signed: F. Marchbanks",
     {"Ottoline Marchbanks-Ruiz", "Fidelma", "F. Marchbanks"},
     {"Thornbury Primary School", "Year 5", "Bristol Aquarium", "Thursday", "Friday", "March"},
     {}, {"07700 900 712"}, {"£14.50"}},
    {"tax preparer letter", "en", 6,
     "Brightwater Tax & Bookkeeping\n1190 Larkin Ave, Suite 4, Elgin, IL 60123\n\nDear Mr. and Mrs. Okonjo-Reyes,\n\n"
     "Your 2024 Form 1040 is ready to sign. We still need the 1099-INT from Prairie State Credit Union and a copy "
     "of Dominic's W-2. Please confirm the SSN we have for your daughter Annaliese: 487-22-9016. Our fee is $325. "
     "Call Joyce-Ann at (847) 555-0142 with any questions.\n\nSincerely,\nGraciela Vantongeren, EA",
     {"Okonjo-Reyes", "Dominic", "Annaliese", "Joyce-Ann", "Graciela Vantongeren"},
     {"Brightwater Tax & Bookkeeping", "Form 1040", "1099-INT", "Prairie State Credit Union", "W-2", "EA"},
     {}, {"1190 Larkin Ave, Suite 4, Elgin, IL 60123", "487-22-9016", "(847) 555-0142"}, {"$325", "2024"}},
    {"church bulletin", "en", 7,
     "Grace Lutheran Church – Weekly Bulletin, Second Sunday of Advent\nPrayer list: Earl Wittenborn (recovering "
     "from knee surgery), the Castellano family, Delphine Moorcroft.\nUshers: Thaddeus Brinkley and Ruthanne Ziegler.\n"
     "The youth group car wash raised $1,240 for the Hope Street food pantry. Choir practice Wednesday 7 p.m. in "
     "Fellowship Hall. Pastor Gundersen is away next week; Vicar Mbeki-Larsen will preach.",
     {"Earl Wittenborn", "Castellano", "Delphine Moorcroft", "Thaddeus Brinkley", "Ruthanne Ziegler", "Gundersen",
      "Mbeki-Larsen"},
     {"Grace Lutheran Church", "Weekly Bulletin", "Second Sunday of Advent", "Hope Street", "Fellowship Hall",
      "Wednesday"},
     {}, {}, {"$1,240", "7 p.m."}},
    {"little league report", "en", 5,
     "Cedar Rapids Mudcats 7, Marion Hawks 4\nGreat game Saturday, folks! Jaylen Okafor-Smith pitched four strong "
     "innings and struck out six. Brooklyn Haverford had two doubles, and little Mateo drove in the go-ahead run "
     "in the fifth. Coach Dwyer wants everyone at practice Tuesday at 5:30 at Noelridge Park, field 3. Snacks "
     "this week: the Pasternak family. Go Mudcats!",
     {"Jaylen Okafor-Smith", "Brooklyn Haverford", "Mateo", "Dwyer", "Pasternak"},
     {"Cedar Rapids Mudcats", "Marion Hawks", "Noelridge Park", "Mudcats", "Saturday", "Tuesday"},
     {}, {}, {"5:30", "field 3"}},
    {"hoa notice", "en", 3,
     "Willow Creek Homeowners Association\nNOTICE OF VIOLATION\nOwner: Brantley & Suzette Calloway\nProperty: "
     "2231 Sumac Trail, Round Rock, TX 78664\nThe trash cans at the above address have been visible from Sumac "
     "Trail on 3 occasions in October. Please store them behind the fence. A fine of $50 applies from the fourth "
     "occasion. Questions: manager Imani Delacroix-Holt, imani@willowcreekhoa.test.",
     {"Brantley & Suzette Calloway", "Imani Delacroix-Holt"},
     {"Willow Creek Homeowners Association", "NOTICE OF VIOLATION", "October"},
     {}, {"2231 Sumac Trail, Round Rock, TX 78664", "imani@willowcreekhoa.test"}, {"$50"}},
    {"forum post", "en", 3,
     "Re: best budget 3D printer for a beginner?\n\nmy son Thelonius got the Crealiy Ender clone for christmas and "
     "honestly it's been fine once you level the bed. took us an evening with a sheet of paper. the guy at Micro "
     "Center, Rashad, recommended PLA only to start. if you're near Tustin my brother-in-law Evert runs a maker "
     "night on thursdays and will help for free.",
     {"Thelonius", "Rashad", "Evert"},
     {"Crealiy Ender", "Micro Center", "PLA", "Tustin"},
     {}, {}, {}},
    // German.
    {"death notice", "de", 5,
     "In Liebe und Dankbarkeit nehmen wir Abschied von\nHildegard Oberländer geb. Wachtendonk\n* 4. März 1936   "
     "† 19. Oktober 2025\nDu wirst uns fehlen.\nIn stiller Trauer: Rüdiger und Sabine Oberländer, Enkel Jannik "
     "und Leonie\nDie Trauerfeier findet am Freitag, dem 31. Oktober, um 13 Uhr in der Friedhofskapelle "
     "Bochum-Weitmar statt. Anstelle von Blumen bitten wir um eine Spende an den Hospizverein Bochum.",
     {"Hildegard Oberländer", "Wachtendonk", "Rüdiger", "Sabine Oberländer", "Jannik", "Leonie"},
     {"Friedhofskapelle", "Bochum-Weitmar", "Hospizverein Bochum", "Freitag", "Oktober", "März"},
     {}, {}, {"1936", "2025", "13 Uhr"}},
    {"club newsletter", "de", 4,
     "Vereinsnachrichten des TSV Grün-Weiß Ottobrunn\nLiebe Mitglieder,\nunsere Jahreshauptversammlung findet am "
     "14. Februar im Sportheim statt. Kassenwart Baldur Fleischhacker legt den Kassenbericht vor, danach wählen "
     "wir einen neuen zweiten Vorstand, da Frau Ingeborg Stübner nach 12 Jahren aufhört. Herzlichen Dank, Inge! "
     "Die Tischtennisabteilung sucht noch Trainer; bitte bei Kemal Aydoğan melden. Der Mitgliedsbeitrag bleibt bei "
     "96 Euro im Jahr. Sportliche Grüße, euer Vorstand, i. A. Gunhild Rasmussen-Kraft",
     {"Baldur Fleischhacker", "Ingeborg Stübner", "Inge", "Kemal Aydoğan", "Gunhild Rasmussen-Kraft"},
     {"Vereinsnachrichten", "TSV Grün-Weiß Ottobrunn", "Jahreshauptversammlung", "Sportheim", "Februar"},
     {}, {}, {"12 Jahren", "96 Euro"}},
    {"estate agent listing", "de", 1,
     "Charmante 3-Zimmer-Altbauwohnung in Leipzig-Gohlis\nKaltmiete 890 €, Nebenkosten ca. 210 €, 78 m², 2. OG, "
     "Balkon zum Hof, Dielenboden, Einbauküche. Nähe Gohliser Schlösschen und Straßenbahn Linie 4. Frei ab 1. "
     "April. Besichtigung nach Vereinbarung mit Herrn Ansgar Willeke von Mühlmann Immobilien, Tel. 0341 5528 "
     "1930. Provisionsfrei für Mieter.",
     {"Ansgar Willeke"},
     {"Leipzig-Gohlis", "Gohliser Schlösschen", "Linie 4", "Mühlmann Immobilien", "April"},
     {}, {"0341 5528 1930"}, {"890 €", "210 €", "78 m²"}},
    {"lab notebook", "de", 3,
     "Laborbuch AG Hesselbarth, S. 57\n12.05. PCR mit Primer-Set B wiederholt, Annealing 58 °C statt 55 °C. Bande bei "
     "ca. 700 bp deutlich. Probe 3 hat Frau Dr. Nnadi aus dem Kühlschrank im Raum 2.114 genommen, bitte "
     "nachfragen. Thermocycler von Eppendorf zeigt wieder Fehler E07 – Meldung an die Werkstatt. Morgen mit "
     "Lasse die Sequenzierung bei Eurofins bestellen.",
     {"Hesselbarth", "Nnadi", "Lasse"},
     {"Laborbuch", "Primer-Set B", "Eppendorf", "Eurofins", "Werkstatt"},
     {}, {}, {"S. 57", "12.05.", "58 °C", "55 °C", "700 bp", "2.114", "E07"}},
    {"theatre programme", "de", 6,
     "Stadttheater Rendsburg – Spielzeit 2025/26\nDER ZERBROCHNE KRUG\nLustspiel in einem Akt\n\n"
     "Adam, Dorfrichter ..... Ortwin Pfeffermann\nEve ..... Liesel Bergkamp\nFrau Marthe Rull ..... Elfriede "
     "Zawadzki\nRuprecht ..... Maximilian Oyelaran\nInszenierung: Solvejg Hartenfels\nBühne und Kostüme: Timo "
     "Achterkamp\nDauer ca. 1 Stunde 45 Minuten, keine Pause.",
     {"Ortwin Pfeffermann", "Liesel Bergkamp", "Elfriede Zawadzki", "Maximilian Oyelaran", "Solvejg Hartenfels",
      "Timo Achterkamp"},
     {"Stadttheater Rendsburg", "DER ZERBROCHNE KRUG", "Adam", "Eve", "Frau Marthe Rull",
      "Ruprecht"},
     {}, {}, {"2025/26", "1 Stunde 45 Minuten"}},
    {"invoice", "de", 2,
     "Tischlerei Brunsmann GmbH\nRechnung Nr. 2025-0417\nKunde: Frau Wiebke Osterhaus, Lindenallee 12, 49074 "
     "Osnabrück\n\nEinbau Eichenregal nach Maß, 3 Arbeitsstunden à 58,00 €\nMaterial 312,40 €\nGesamt inkl. MwSt. "
     "528,32 €\n\nBitte überweisen Sie den Betrag innerhalb von 14 Tagen auf IBAN DE44 2655 0105 0000 4471 20. "
     "Mit freundlichen Grüßen, Friedhelm Brunsmann",
     {"Wiebke Osterhaus", "Friedhelm Brunsmann"},
     {"Tischlerei Brunsmann GmbH", "Rechnung", "MwSt."},
     {}, {"Lindenallee 12, 49074 Osnabrück", "DE44 2655 0105 0000 4471 20"},
     {"2025-0417", "58,00 €", "312,40 €", "528,32 €", "14 Tagen"}},
    {"forum post", "de", 2,
     "Re: Waschmaschine Miele W1 pumpt nicht ab\n\nHatte ich letzten Winter auch. Flusensieb unten rechts "
     "aufschrauben, da war bei uns eine Socke drin. Mein Schwager Dietmar meinte erst, die Pumpe sei hin, aber nach "
     "dem Reinigen lief sie wieder. Falls nicht: der Kundendienst schickte uns einen Techniker, Herr Połomski, "
     "sehr nett, Anfahrt 89 €. Viel Erfolg!",
     {"Dietmar", "Połomski"},
     {"Miele W1", "Flusensieb", "Kundendienst"},
     {}, {}, {"89 €"}},
    {"conference programme", "de", 5,
     "Fachtagung Pflege digital, Hannover, 6. November\n09:30 Begrüßung: Prof. Dr. Irmgard Thalheim (Hochschule "
     "Hannover)\n10:00 Vortrag: Dokumentation ohne Papier – Erfahrungen aus dem Klinikum Region Hannover, "
     "Bernd-Ulrich Schwarzkopf\n11:15 Workshop mit Aylin Karataş und Hauke Feddersen\n13:00 Mittagspause\n"
     "14:00 Podium, Moderation: Cordula Nieswand\nAnmeldung bis 20. Oktober, Teilnahmegebühr 45 €.",
     {"Irmgard Thalheim", "Bernd-Ulrich Schwarzkopf", "Aylin Karataş", "Hauke Feddersen", "Cordula Nieswand"},
     {"Fachtagung Pflege digital", "Hannover", "Hochschule Hannover", "Klinikum Region Hannover", "Mittagspause",
      "Oktober", "November"},
     {}, {}, {"09:30", "10:00", "11:15", "13:00", "14:00", "45 €"}},
    // French.
    {"death notice", "fr", 7,
     "Mme Geneviève Lacombe-Rivière, son épouse ;\nAurélien et Bérénice, ses enfants ;\nMaëlys, Côme et Anatole, ses "
     "petits-enfants,\nont la tristesse de vous faire part du décès de\nM. Honoré LACOMBE\nsurvenu le 2 décembre "
     "à Périgueux, à l'âge de 81 ans. La cérémonie religieuse sera célébrée le lundi 8 décembre à 14 h 30 en "
     "l'église Saint-Front. Ni fleurs ni couronnes, des dons à la Ligue contre le cancer.",
     {"Geneviève Lacombe-Rivière", "Aurélien", "Bérénice", "Maëlys", "Côme", "Anatole", "Honoré LACOMBE"},
     {"Périgueux", "Saint-Front", "Ligue contre le cancer", "décembre", "lundi"},
     {}, {}, {"81 ans", "14 h 30"}},
    {"wedding programme", "fr", 5,
     "Mariage de Clémence Vautrin & Idrissa Coulibaly\nSamedi 21 juin, mairie de Villeurbanne puis Domaine des "
     "Saules\n\n15 h – Cérémonie civile\n16 h 30 – Vin d'honneur dans le parc\n19 h 30 – Dîner\n\nTémoins : Solène "
     "Arbogast et Moussa Traoré. Merci à tante Philomène pour les pièces montées ! Navette retour vers Lyon "
     "Part-Dieu à 1 h du matin.",
     {"Clémence Vautrin", "Idrissa Coulibaly", "Solène Arbogast", "Moussa Traoré", "Philomène"},
     {"mairie de Villeurbanne", "Domaine des Saules", "Lyon Part-Dieu", "juin", "Samedi"},
     {}, {}, {"15 h", "16 h 30", "19 h 30", "1 h du matin"}},
    {"residents minutes", "fr", 6,
     "Compte rendu de l'assemblée générale du syndicat des copropriétaires, Résidence Les Tilleuls, 5 mars\n"
     "Présents : M. Ferrand, Mme Ouédraogo, M. et Mme Lhuillier, Mlle Benhamou\nExcusé : M. Quéméner\n"
     "1. Approbation des comptes de l'exercice 2024\n2. Ravalement de la façade : devis de l'entreprise Bâti-Sud "
     "retenu pour 48 600 €\n3. Questions diverses : Mme Ouédraogo signale une fuite au parking.\nLa séance est "
     "levée à 21 h 10.",
     {"Ferrand", "Ouédraogo", "Lhuillier", "Benhamou", "Quéméner"},
     {"Résidence Les Tilleuls", "Bâti-Sud", "mars"},
     {"1. Approbation des comptes de l'exercice 2024"}, {}, {"48 600 €", "21 h 10"}},
    {"museum label", "fr", 2,
     "Coffret à bijoux, vers 1860\nBois noirci, nacre et laiton. Ce coffret appartenait à Mme Eulalie Desroches, "
     "modiste rue de la Barre à Lille, puis à sa petite-fille Apolline, qui l'a légué au musée en 1952. Atelier "
     "Tahan, Paris. Don de la famille, inv. 1952.3.18.",
     {"Eulalie Desroches", "Apolline"},
     {"rue de la Barre", "Lille", "Atelier Tahan", "Paris"},
     {}, {}, {"vers 1860", "1952", "1952.3.18"}},
    {"vet letter", "fr", 2,
     "Clinique vétérinaire des Quatre Vents\n12 avenue Jean-Jaurès, 35000 Rennes\n\nMadame Tiphaine Le Goff,\n\n"
     "Nous vous rappelons que le rappel de vaccin de votre chatte Praline est prévu pour le 15 janvier. Le Dr "
     "Barthélemy Nkoulou vous recevra sur rendez-vous au 02 99 31 47 80. Tarif de la consultation : 62 €.\n\n"
     "Bien cordialement,\nl'équipe de la clinique",
     {"Tiphaine Le Goff", "Barthélemy Nkoulou"},
     {"Clinique vétérinaire des Quatre Vents", "Praline", "janvier"},
     {}, {"12 avenue Jean-Jaurès, 35000 Rennes", "02 99 31 47 80"}, {"62 €", "15 janvier"}},
    {"match report", "fr", 5,
     "Rugby, Fédérale 2 : US Montmorillon 24 – 17 Stade Niortais B\nDans le froid, les Montmorillonnais ont fait "
     "la différence en seconde période grâce à un essai de Yannick Bourdarias à la 62e minute. L'ouvreur Tevita "
     "Fonua a passé quatre pénalités. Côté niortais, Gaëtan Rabier a longtemps résisté. L'entraîneur Jean-Loup "
     "Marsac s'est dit « fier du pack ». Prochain match à Chauvigny dimanche ; le capitaine Ravelojaona est "
     "incertain.",
     {"Yannick Bourdarias", "Tevita Fonua", "Gaëtan Rabier", "Jean-Loup Marsac", "Ravelojaona"},
     {"Fédérale 2", "US Montmorillon", "Stade Niortais B", "Chauvigny", "dimanche"},
     {}, {}, {"24 – 17", "62e minute"}},
    {"job advert", "fr", 1,
     "La Boulangerie Pâtisserie Gaudin recrute un(e) vendeur(se) en CDI, 35 h par semaine, à Angers centre. "
     "Salaire : 1 850 € brut mensuel. Travail un week-end sur deux. Envoyez CV et lettre de motivation à "
     "Mme Roseline Gaudin-Pech, recrutement@boulangerie-gaudin.test, ou passez en boutique le matin.",
     {"Roseline Gaudin-Pech"},
     {"La Boulangerie Pâtisserie Gaudin", "CDI", "Angers", "CV"},
     {}, {"recrutement@boulangerie-gaudin.test"}, {"35 h", "1 850 €"}},
    {"recipe blog", "fr", 3,
     "Le clafoutis de Mamie Odette\n\nMa grand-mère Odette le faisait chaque été à Sancerre avec les cerises du "
     "jardin. Mon frère Gaspard dit qu'il ne faut pas dénoyauter, et il a raison !\n\n500 g de cerises\n3 œufs\n"
     "80 g de sucre\n25 cl de lait entier\n\nFour à 180 °C pendant 35 minutes. Merci à Ludivine pour la photo.",
     {"Odette", "Gaspard", "Ludivine"},
     {"Le clafoutis", "Sancerre"},
     {}, {}, {"500 g", "80 g", "25 cl", "180 °C", "35 minutes"}},
    // Spanish.
    {"death notice", "es", 6,
     "D. Anselmo Echeverría Olazábal\nFalleció en Pamplona el día 9 de noviembre de 2025, a los 90 años de edad.\n"
     "Su esposa, Dña. Purificación Goñi; sus hijos, Iñaki y Maite; nietos, Unai y Ainhoa, y demás familia ruegan una "
     "oración por su alma. Funeral: martes 11, a las 18:00, en la parroquia de San Fermín de Aldapa. Tanatorio "
     "Irache, sala 3.",
     {"Anselmo Echeverría Olazábal", "Purificación Goñi", "Iñaki", "Maite", "Unai", "Ainhoa"},
     {"Pamplona", "San Fermín de Aldapa", "Tanatorio Irache", "noviembre", "martes"},
     {}, {}, {"2025", "90 años", "18:00", "sala 3"}},
    {"parish rota", "es", 6,
     "Parroquia de Santa María de la Asunción – Lectores de diciembre\nDomingo 7: primera lectura Sra. Remedios "
     "Carballo, salmo Eusebio, segunda lectura Fernanda Ruiz-Tagle\nDomingo 14: Sra. Carballo, Leocadio Pazos, "
     "Yesenia\nDomingo 21: coro de jóvenes, lecturas a cargo de Hno. Bartolomé\nSi alguien no puede venir, avisad "
     "a la sacristía antes del viernes.",
     {"Remedios Carballo", "Eusebio", "Fernanda Ruiz-Tagle", "Carballo", "Leocadio Pazos", "Yesenia", "Bartolomé"},
     {"Parroquia de Santa María de la Asunción", "diciembre", "viernes"},
     {}, {}, {"Domingo 7", "Domingo 14", "Domingo 21"}},
    {"estate agent listing", "es", 1,
     "Se vende piso en el barrio de Ruzafa, Valencia. 95 m², 3 dormitorios, 2 baños, cuarto piso con ascensor, "
     "balcón a la calle Sueca. Reformado en 2021, aire acondicionado por conductos. Precio: 265.000 €. A diez "
     "minutos andando del Mercado de Ruzafa. Contacto: Inmobiliaria Turia Casas, pregunte por Sagrario, "
     "tel. 963 41 72 08.",
     {"Sagrario"},
     {"Ruzafa", "Valencia", "calle Sueca", "Mercado de Ruzafa", "Inmobiliaria Turia Casas"},
     {}, {"963 41 72 08"}, {"95 m²", "265.000 €", "2021"}},
    {"product review", "es", 2,
     "★★★★☆ La freidora de aire Cecotec Cecofry va genial para patatas y alitas. Mi marido Baltasar dice que es "
     "la mejor compra del año. El único pero: la cesta es pequeña para cuatro personas. El repartidor de Seur, un "
     "chico majísimo llamado Wilmer, me la subió hasta el quinto. 79,90 € bien gastados.",
     {"Baltasar", "Wilmer"},
     {"Cecotec Cecofry", "Seur"},
     {}, {}, {"79,90 €"}},
    {"press release", "es", 3,
     "NOTA DE PRENSA\nLa cooperativa Olivares del Guadalquivir inaugura su nueva almazara en Úbeda\n\nLa nueva "
     "planta, con una inversión de 4,2 millones de euros, fue inaugurada este jueves por la alcaldesa, Dña. "
     "Encarnación Moya Villacañas. El presidente de la cooperativa, Florencio Higueras, destacó que se crearán 35 "
     "empleos. Contacto de prensa: Nuria Estévez Baraja, prensa@olivaresguadalquivir.test, 953 75 10 22.",
     {"Encarnación Moya Villacañas", "Florencio Higueras", "Nuria Estévez Baraja"},
     {"Olivares del Guadalquivir", "Úbeda", "jueves"},
     {}, {"prensa@olivaresguadalquivir.test", "953 75 10 22"}, {"4,2 millones de euros", "35"}},
    {"school trip consent", "es", 2,
     "Colegio Público Virgen del Pilar – Excursión a la Ciudad de las Artes y las Ciencias\nFecha: viernes 14 de "
     "marzo. Precio: 18 € (autobús y entrada).\n\nD./Dña. Rocío Valdemoro Hidalgo, con DNI 48273615K, autoriza a "
     "su hijo/a Teodoro a participar en la excursión.\nTeléfono de contacto: 612 345 908\nFirma: R. Valdemoro",
     {"Rocío Valdemoro Hidalgo", "Teodoro", "R. Valdemoro"},
     {"Colegio Público Virgen del Pilar", "Ciudad de las Artes y las Ciencias", "viernes", "marzo"},
     {}, {"48273615K", "612 345 908"}, {"18 €"}},
    {"match report", "es", 5,
     "CD Villarrobledo 1 – 3 UD Tomelloso\nEl Tomelloso se llevó el derbi manchego con un doblete de Eliseo "
     "Cantalejo. Abrió el marcador el local Ramiro Oñate en el minuto 12, pero Cantalejo empató antes del "
     "descanso. En la segunda parte, el lateral Joaquín Peñalver y de nuevo Eliseo sentenciaron. El portero "
     "Marcelino Abad evitó una goleada mayor. El técnico visitante, Prudencio Barrachina, elogió a la afición.",
     {"Eliseo Cantalejo", "Ramiro Oñate", "Cantalejo", "Joaquín Peñalver", "Eliseo", "Marcelino Abad",
      "Prudencio Barrachina"},
     {"CD Villarrobledo", "UD Tomelloso", "Tomelloso"},
     {}, {}, {"1 – 3", "minuto 12"}},
    {"podcast show notes", "es", 3,
     "Episodio 41: Las abuelas del maíz\nEn este episodio, Itziar y Rodrigo conversan con la antropóloga Xóchitl "
     "Ramírez Tlapa sobre las cocinas tradicionales de Oaxaca y Puebla. Hablamos del nixtamal, del mercado de "
     "Tlacolula y de por qué las tortillas de máquina no saben igual. Música: Colectivo Son de Lodo. Grabado en "
     "Ciudad de México.",
     {"Itziar", "Rodrigo", "Xóchitl Ramírez Tlapa"},
     {"Las abuelas del maíz", "Oaxaca", "Puebla", "Tlacolula", "Colectivo Son de Lodo", "Ciudad de México"},
     {}, {}, {"Episodio 41"}},
    // Dutch.
    {"death notice", "nl", 5,
     "Na een lang en liefdevol leven is rustig ingeslapen onze lieve moeder en oma\nGeertruida Johanna "
     "Wolters-Brinkhuis\n* Zwolle, 17 mei 1931   † Deventer, 2 november 2025\nWe zullen haar missen.\nHenk en "
     "Marieke, Sjoerd en Fenna, kleinkinderen\nDe afscheidsdienst is zaterdag 8 november om 11.00 uur in Uitvaartcentrum "
     "De Linde, Deventer.",
     {"Geertruida Johanna Wolters-Brinkhuis", "Henk", "Marieke", "Sjoerd", "Fenna"},
     {"Zwolle", "Deventer", "Uitvaartcentrum De Linde", "mei", "november", "zaterdag"},
     {}, {}, {"1931", "2025", "11.00 uur"}},
    {"club newsletter", "nl", 5,
     "Nieuwsbrief Volkstuinvereniging De Groene Hoek\nBeste tuinders,\nDe compostbak bij tuin 31 is weer leeg, met "
     "dank aan Gerrit-Jan Hoekstra. Op zaterdag 12 april is de plantjesmarkt; Anouk van Dijkhuizen en Yusuf "
     "Demirci zoeken nog helpers. De contributie van 45 euro graag voor 1 mei overmaken op NL91 ABNA 0417 1643 00 "
     "t.n.v. de penningmeester, Wilma Scholte. Groet, Bertus",
     {"Gerrit-Jan Hoekstra", "Anouk van Dijkhuizen", "Yusuf Demirci", "Wilma Scholte", "Bertus"},
     {"Nieuwsbrief", "Volkstuinvereniging De Groene Hoek", "zaterdag", "april"},
     {}, {"NL91 ABNA 0417 1643 00"}, {"tuin 31", "45 euro", "1 mei"}},
    {"rental inventory", "nl", 2,
     "Opnamerapport bij oplevering – Nieuwe Binnenweg 214B, 3015 BG Rotterdam\nVerhuurder: Stichting Maaswonen\n"
     "Huurder: Desirée Kloosterboer\nWoonkamer: laminaat, lichte krassen bij de deur. Gordijnrails aanwezig.\n"
     "Keuken: Atag inductiekookplaat werkt, afzuigkap vet.\nBadkamer: voegen schimmel, kraan lekt.\nOpgemaakt "
     "door inspecteur Ruud Bakkenes op 30 september. Sleutels: 3 stuks.",
     {"Desirée Kloosterboer", "Ruud Bakkenes"},
     {"Opnamerapport", "Stichting Maaswonen", "Atag", "Woonkamer", "Keuken", "Badkamer", "september"},
     {}, {"Nieuwe Binnenweg 214B, 3015 BG Rotterdam"}, {"3 stuks"}},
    {"bug tracker comment", "nl", 3,
     "Issue #318: Agenda-export mist tijdzone\n\nGemeld door Femke Oosterwijk. Ik kan het reproduceren in versie 2.7: "
     "afspraken na 1 uur 's nachts schuiven een dag op. Lijkt op de fout die Joost in 2.5 had opgelost. "
     "@mirjam-de-graaf, wil jij even kijken of de migratie de oude instelling overschrijft? Voorlopig kunnen "
     "gebruikers UTC kiezen.",
     {"Femke Oosterwijk", "Joost", "mirjam-de-graaf"},
     {"Agenda-export", "UTC"},
     {}, {}, {"#318", "2.7", "2.5"}},
    {"theatre programme", "nl", 5,
     "Toneelvereniging Vooruit Hoogeveen presenteert: DE KERSENTUIN\nMet: Lieke Smeenk (Ljoebov), Harm Dijkslag "
     "(Lopachin), Ilse van Wieringen (Warja) en Kwame Boateng (Trofimov)\nRegie: Trijntje Mulder-Veen\nVoorstellingen "
     "op 14 en 15 maart om 20.00 uur in De Tamboer. Kaarten € 15, met CJP € 10.",
     {"Lieke Smeenk", "Harm Dijkslag", "Ilse van Wieringen", "Kwame Boateng", "Trijntje Mulder-Veen"},
     {"Toneelvereniging Vooruit Hoogeveen", "DE KERSENTUIN", "Ljoebov", "Lopachin", "Warja", "Trofimov",
      "De Tamboer", "CJP", "maart"},
     {}, {}, {"20.00 uur", "€ 15", "€ 10"}},
    {"shift handover", "nl", 4,
     "Overdracht avonddienst → nachtdienst, afdeling Geriatrie, 22:45\nKamer 3: mevr. Haverkort onrustig, "
     "dochter Jolanda belt morgen om 10 uur. Kamer 6: dhr. Pietersma heeft geen ontlasting gehad, laxeermiddel "
     "gegeven. Kamer 9: nieuw opgenomen via de SEH. Collega Stijn is ziek gemeld, vervanging geregeld via het "
     "flexbureau.",
     {"Haverkort", "Jolanda", "Pietersma", "Stijn"},
     {"Overdracht", "Geriatrie", "SEH"},
     {}, {}, {"22:45", "Kamer 3", "Kamer 6", "Kamer 9", "10 uur"}},
    {"dentist letter", "nl", 2,
     "Tandartspraktijk Het Wilhelminapark\nDaalseweg 41, 6521 GE Nijmegen\n\nBeste mevrouw Zwanette Hofstede,\n\n"
     "Het is tijd voor uw halfjaarlijkse controle bij tandarts Orhan Yıldırım. Maak een afspraak via 024 360 "
     "22 18. Let op: de praktijk is gesloten van 21 juli tot en met 8 augustus.\n\nMet vriendelijke groet,\nde "
     "assistentes",
     {"Zwanette Hofstede", "Orhan Yıldırım"},
     {"Tandartspraktijk Het Wilhelminapark", "juli", "augustus"},
     {}, {"Daalseweg 41, 6521 GE Nijmegen", "024 360 22 18"}, {}},
    {"receipt", "nl", 1,
     "Bakkerij Van der Meulen\nMarkt 7, 2801 JE Gouda\n\n1 x Krentenbol 4 st    3,20\n1 x Boerenbrood       4,35\n2 x "
     "Appelflap            3,90\nTotaal               11,45\nPIN                  11,45\nU werd geholpen door: Sanne\n"
     "Bedankt en tot ziens!",
     {"Sanne"},
     {"Bakkerij Van der Meulen", "Krentenbol", "Boerenbrood", "Appelflap"},
     {}, {"Markt 7, 2801 JE Gouda"}, {"3,20", "4,35", "3,90", "11,45"}},
    // Italian.
    {"death notice", "it", 8,
     "È mancata all'affetto dei suoi cari\nAssunta Pellizzari ved. Tamburini\ndi anni 88\nNe danno il triste "
     "annuncio i figli Ottavio con Graziella, Donatella con Renzo, i nipoti Matilde e Jacopo e i parenti tutti. "
     "I funerali si terranno giovedì 6 novembre alle ore 10 nella chiesa di San Zeno, Verona. Un ringraziamento al "
     "personale dell'Hospice San Giacomo.",
     {"Assunta Pellizzari", "Tamburini", "Ottavio", "Graziella", "Donatella", "Renzo", "Matilde", "Jacopo"},
     {"San Zeno", "Verona", "Hospice San Giacomo", "giovedì", "novembre"},
     {}, {}, {"88", "ore 10"}},
    {"parish rota", "it", 6,
     "Parrocchia di Sant'Ambrogio – Turni pulizia chiesa, gennaio\nSettimana 1: Sig.ra Carmela Iannuzzi e Rosaria\n"
     "Settimana 2: famiglia Bordignon\nSettimana 3: Sig. Evaristo Pagliuca, Lucrezia Spanò\nSettimana 4: gruppo "
     "scout con don Ermanno\nLe chiavi sono in sacrestia. Per cambi chiamare Rosaria entro il giovedì.",
     {"Carmela Iannuzzi", "Rosaria", "Bordignon", "Evaristo Pagliuca", "Lucrezia Spanò", "Ermanno"},
     {"Parrocchia di Sant'Ambrogio", "gennaio", "giovedì"},
     {}, {}, {"Settimana 1", "Settimana 2", "Settimana 3", "Settimana 4"}},
    {"estate agent listing", "it", 1,
     "Vendesi bilocale in zona Navigli, Milano. 58 mq, terzo piano senza ascensore, cucina abitabile, balcone su "
     "via Vigevano, cantina. Classe energetica E. Prezzo 329.000 €. Libero subito. Agenzia Casa Darsena, "
     "rif. MI-2291, chiedere di Gianmarco al 02 8943 1177.",
     {"Gianmarco"},
     {"Navigli", "Milano", "via Vigevano", "Agenzia Casa Darsena"},
     {}, {"02 8943 1177"}, {"58 mq", "329.000 €", "MI-2291"}},
    {"lab notebook", "it", 3,
     "Quaderno di laboratorio – gruppo Ferraresi\n14/02 Colture HeLa passaggio 23, confluenza 80%. Cambiato il "
     "terreno (DMEM + 10% FBS). La dott.ssa Ghirardelli ha spostato l'incubatore 2 al piano terra, quindi "
     "controllare la CO2. Domani Ottorino prepara i vetrini per l'immunofluorescenza. Ordinare puntali da Sarstedt.",
     {"Ferraresi", "Ghirardelli", "Ottorino"},
     {"Quaderno di laboratorio", "HeLa", "DMEM", "FBS", "Sarstedt"},
     {}, {}, {"14/02", "passaggio 23", "80%", "10%"}},
    {"conference programme", "it", 5,
     "Convegno «Paesaggi dell'acqua» – Padova, Palazzo del Bo, 23 ottobre\n9.30 Saluti del Rettore\n10.00 Prof.ssa "
     "Benedetta Zanardo (Università di Padova): I canali della laguna\n11.00 Arch. Osvaldo Cimarosti: Ponti e "
     "chiuse del Brenta\n12.00 Tavola rotonda con Nkechi Eze-Ferri e Tullio Bragadin, modera Serafina Lodi\n"
     "Ingresso libero fino a esaurimento posti.",
     {"Benedetta Zanardo", "Osvaldo Cimarosti", "Nkechi Eze-Ferri", "Tullio Bragadin", "Serafina Lodi"},
     {"Paesaggi dell'acqua", "Padova", "Palazzo del Bo", "Rettore", "Università di Padova", "Brenta", "ottobre"},
     {}, {}, {"9.30", "10.00", "11.00", "12.00"}},
    {"vet letter", "it", 2,
     "Ambulatorio Veterinario Villa Fiorita\nvia dei Mille 27, 40121 Bologna\n\nGentile Sig.ra Ortensia Malvezzi,\n"
     "le ricordiamo il richiamo del vaccino per il suo cane Tobia, fissato per il 3 marzo alle 17.30 con il "
     "dott. Amedeo Canossa. Per spostare l'appuntamento chiami lo 051 648 2290. Costo della visita 45 €.\n\nCordiali "
     "saluti",
     {"Ortensia Malvezzi", "Amedeo Canossa"},
     {"Ambulatorio Veterinario Villa Fiorita", "Tobia", "marzo"},
     {}, {"via dei Mille 27, 40121 Bologna", "051 648 2290"}, {"17.30", "45 €"}},
    {"recipe blog", "it", 3,
     "Le polpette di zia Annunziata\n\nLa ricetta arriva da Bari, dalla cucina di mia zia Annunziata, che le "
     "friggeva ogni domenica. Mio cugino Vitantonio giura che il segreto è il pane raffermo.\n\n400 g di macinato\n"
     "2 uova\n80 g di pecorino\n\nCuocere nel sugo per 40 minuti. Foto di Ilaria Scognamiglio.",
     {"Annunziata", "Vitantonio", "Ilaria Scognamiglio"},
     {"Le polpette", "Bari"},
     {}, {}, {"400 g", "80 g", "40 minuti"}},
    {"match report", "it", 5,
     "Serie D: Virtus Fossombrone 2 – Real Tolentino 2\nPareggio spettacolare al Comunale. Vantaggio ospite con "
     "Nazareno Ciccolini al 9', raddoppio di Akinwale Oduya su rigore. Nella ripresa la Virtus rimonta: prima "
     "Settimio Baldelli di testa, poi all'88' il giovane Elia Marcantoni. Mister Gualtiero Peverini: «Ci è mancata "
     "solo la cattiveria». Domenica trasferta a Jesi.",
     {"Nazareno Ciccolini", "Akinwale Oduya", "Settimio Baldelli", "Elia Marcantoni", "Gualtiero Peverini"},
     {"Serie D", "Virtus Fossombrone", "Real Tolentino", "Comunale", "Virtus", "Jesi", "Domenica"},
     {}, {}, {"9'", "88'"}},
    // Polish.
    {"death notice", "pl", 5,
     "Z głębokim żalem zawiadamiamy, że dnia 4 listopada 2025 r. zmarł w wieku 79 lat\nś.p. Zdzisław Wojtaszek\n"
     "ukochany mąż, ojciec i dziadek. Msza żałobna odbędzie się w piątek 7 listopada o godz. 12.00 w kościele "
     "św. Floriana w Tarnowie. O czym zawiadamiają pogrążeni w smutku: żona Halina, córki Bożena i Agnieszka "
     "oraz wnuk Kacper.",
     {"Zdzisław Wojtaszek", "Halina", "Bożena", "Agnieszka", "Kacper"},
     {"św. Floriana", "Tarnowie", "listopada", "piątek"},
     {}, {}, {"79 lat", "godz. 12.00", "2025"}},
    {"residents minutes", "pl", 5,
     "Protokół z zebrania wspólnoty mieszkaniowej, ul. Kasztanowa 8, 61-302 Poznań, 12 marca\nObecni: Pani Grażyna "
     "Nowicka-Bąk, Pan Witold Szczepaniak, Państwo Kurzawa, Pan Olamide Adeyemi\nNieobecna: Pani Ewelina Rutkowska\n"
     "1. Przyjęcie planu remontu dachu na 2025 rok\n2. Sprawy różne: Pan Szczepaniak zgłosił zepsuty domofon.\n"
     "Zarządca, firma Admin-Dom Sp. z o.o., przedstawi kosztorys do 30 kwietnia.",
     {"Grażyna Nowicka-Bąk", "Witold Szczepaniak", "Kurzawa", "Olamide Adeyemi", "Ewelina Rutkowska", "Szczepaniak"},
     {"Admin-Dom Sp. z o.o.", "marca", "kwietnia"},
     {"1. Przyjęcie planu remontu dachu na 2025 rok"}, {"ul. Kasztanowa 8, 61-302 Poznań"}, {"30 kwietnia"}},
    {"job advert", "pl", 1,
     "Piekarnia Złoty Kłos w Gdańsku zatrudni piekarza na nocną zmianę. Oferujemy umowę o pracę, 6500 zł brutto, "
     "premie świąteczne. Wymagana książeczka sanepidowska. CV prosimy przesyłać na adres praca@zlotyklos.test "
     "lub dzwonić do kierownika, Pana Remigiusza Lewandowskiego, tel. 601 234 877.",
     {"Remigiusza Lewandowskiego"},
     {"Piekarnia Złoty Kłos", "Gdańsku", "CV"},
     {}, {"praca@zlotyklos.test", "601 234 877"}, {"6500 zł"}},
    {"forum post", "pl", 3,
     "Re: Polecacie mechanika w okolicach Lublina?\n\nJa od lat jeżdżę do pana Tadeusza na Felinie, warsztat Auto-Tad. "
     "Naprawiał mi Skodę Fabię i nigdy nie zawyżył ceny. Wymiana rozrządu kosztowała 1200 zł z częściami. Mój "
     "szwagier Przemek też jest zadowolony. Tylko trzeba się umówić, bo syn szefa, Dawid, często jest na urlopie.",
     {"Tadeusza", "Przemek", "Dawid"},
     {"Lublina", "Felinie", "Auto-Tad", "Skodę Fabię"},
     {}, {}, {"1200 zł"}},
    {"school trip consent", "pl", 2,
     "Szkoła Podstawowa nr 12 w Łodzi\nZgoda na udział w wycieczce do Torunia, 22 maja\n"
     "Koszt: 145 zł (autokar, Muzeum Piernika, obiad).\nWyrażam zgodę na udział mojego syna/córki: Igor Pawlikowski, "
     "klasa 5b.\nTelefon do rodzica: 512 908 344\nPESEL dziecka: 15231204578\nPodpis rodzica: Marzena Pawlikowska",
     {"Igor Pawlikowski", "Marzena Pawlikowska"},
     {"Szkoła Podstawowa nr 12", "Łodzi", "Torunia", "Muzeum Piernika", "maja"},
     {}, {"512 908 344", "15231204578"}, {"145 zł", "klasa 5b"}},
    {"match report", "pl", 5,
     "Sokół Kleczew – Warta Sieradz 3:1\nGospodarze rozstrzygnęli mecz w drugiej połowie. Najpierw Bartłomiej "
     "Kozieł wykorzystał rzut karny, potem dwa gole dołożył Emmanuel Osei. Honorowe trafienie dla gości zdobył "
     "Jarosław Cichocki. Bramkarz Sokoła, Filip Wawrzyniak, obronił dwie groźne główki. Trener Leszek Pietrzak "
     "pochwalił drużynę za charakter.",
     {"Bartłomiej Kozieł", "Emmanuel Osei", "Jarosław Cichocki", "Filip Wawrzyniak", "Leszek Pietrzak"},
     {"Sokół Kleczew", "Warta Sieradz", "Sokoła"},
     {}, {}, {"3:1"}},
    {"invoice", "pl", 2,
     "Faktura VAT nr FV/2025/11/083\nSprzedawca: Stolarstwo Malinowski, ul. Lipowa 3, 34-500 Zakopane, NIP "
     "736-182-45-09\nNabywca: Pani Jadwiga Sroczyńska\nUsługa: montaż szafy wnękowej – 2400,00 zł netto, VAT 23% "
     "552,00 zł, razem 2952,00 zł.\nTermin płatności: 14 dni, przelew na konto PL61 1090 1014 0000 0712 1981 "
     "2874.\nWystawił: Krystian Malinowski",
     {"Jadwiga Sroczyńska", "Krystian Malinowski"},
     {"Faktura VAT", "Stolarstwo Malinowski"},
     {}, {"ul. Lipowa 3, 34-500 Zakopane", "PL61 1090 1014 0000 0712 1981 2874"},
     {"FV/2025/11/083", "736-182-45-09", "2400,00 zł", "23%", "552,00 zł", "2952,00 zł", "14 dni"}},
    {"genealogy note", "pl", 6,
     "Notatki o rodzinie Wierzbickich\nAntoni Wierzbicki (ur. 1872 w Sandomierzu) ożenił się w 1898 r. z "
     "Franciszką z domu Gołąb. Mieli troje dzieci: Stanisława (1899), Helenę (1902) i Kazimierza (1905). Helena "
     "wyjechała do Chicago w 1923 r. Zapytać ciocię Wandę o zdjęcia z Opatowa.",
     {"Antoni Wierzbicki", "Franciszką", "Gołąb", "Stanisława", "Helenę", "Kazimierza", "Helena", "Wandę",
      "Wierzbickich"},
     {"Sandomierzu", "Chicago", "Opatowa"},
     {}, {}, {"1872", "1898", "1899", "1902", "1905", "1923"}},
    // Portuguese.
    {"death notice", "pt", 6,
     "Faleceu no dia 28 de outubro, em Viseu, com 84 anos\nMaria do Rosário Tavares Pinheiro\nSua família – marido "
     "Joaquim Pinheiro, filhos Rui e Conceição, netos Tomás e Leonor – agradece a todos que os acompanharam neste "
     "momento de dor. A missa de sétimo dia será celebrada na Igreja da Misericórdia, terça-feira, às 19h. Agência "
     "Funerária Ribeiro & Filhos.",
     {"Maria do Rosário Tavares Pinheiro", "Joaquim Pinheiro", "Rui", "Conceição", "Tomás", "Leonor"},
     {"Viseu", "Igreja da Misericórdia", "Agência Funerária Ribeiro & Filhos", "outubro", "terça-feira"},
     {}, {}, {"84 anos", "19h"}},
    {"wedding programme", "pt", 5,
     "Casamento de Inês Carvalhal & Kwabena Mensah-Silva\nSábado, 13 de setembro – Quinta da Aveleda, Penafiel\n"
     "16h00 Cerimónia\n17h30 Cocktail nos jardins\n20h00 Jantar\nPadrinhos: Beatriz Sousa Lobo e Adelino Freitas. "
     "Um obrigado especial à avó Glória pelo bolo! Autocarro de regresso ao Porto à 1h30.",
     {"Inês Carvalhal", "Kwabena Mensah-Silva", "Beatriz Sousa Lobo", "Adelino Freitas", "Glória"},
     {"Quinta da Aveleda", "Penafiel", "Porto", "setembro", "Sábado"},
     {}, {}, {"16h00", "17h30", "20h00", "1h30"}},
    {"estate agent listing", "pt", 1,
     "Vende-se T2 em Campo de Ourique, Lisboa. 82 m², 3.º andar com elevador, varanda virada para a Rua Ferreira "
     "Borges, cozinha equipada, arrecadação. Certificado energético C. Preço: 395.000 €. Perto do Mercado de Campo "
     "de Ourique e do elétrico 28. Contacte a Casas do Tejo, consultora Vanessa, tel. 912 345 670.",
     {"Vanessa"},
     {"Campo de Ourique", "Lisboa", "Rua Ferreira Borges", "Mercado de Campo de Ourique", "Casas do Tejo"},
     {}, {"912 345 670"}, {"82 m²", "395.000 €", "elétrico 28"}},
    {"podcast show notes", "pt", 3,
     "Episódio 17 – Mulheres da pesca\nNeste episódio, a Carolina e o Thiago conversam com a historiadora Dra. "
     "Odete Bragança sobre as varinas de Lisboa e as mulheres pescadoras da Nazaré. Falamos da lota, das saias "
     "de sete camadas e do Museu Dr. Anacleto Varela. Edição de som: estúdio Maré Alta.",
     {"Carolina", "Thiago", "Odete Bragança"},
     {"Mulheres da pesca", "Lisboa", "Nazaré", "Museu Dr. Anacleto Varela", "Maré Alta"},
     {}, {}, {"Episódio 17"}},
    {"product review", "pt", 2,
     "★★★★★ Comprei a máquina de café Delta Q Mini para o escritório e estamos todos contentes. A minha colega "
     "Jurema diz que o café é melhor do que o da pastelaria da esquina. Chegou em dois dias pelos CTT, e o "
     "estafeta, o senhor Arlindo, foi muito simpático. Custou 59,99 €.",
     {"Jurema", "Arlindo"},
     {"Delta Q Mini", "CTT"},
     {}, {}, {"59,99 €"}},
    {"receipt", "pt", 1,
     "Padaria Pão Quente da Graça\nLargo da Graça 12, 1170-165 Lisboa\nNIF 503 918 244\n\n2 Pastéis de nata     2,60\n1 "
     "Bica                 0,80\n1 Torrada              1,90\nTotal                 5,30 EUR\nMultibanco\nAtendido por: "
     "Kelly\nObrigado pela preferência!",
     {"Kelly"},
     {"Padaria Pão Quente da Graça", "Pastéis de nata", "Bica", "Torrada", "Multibanco"},
     {}, {"Largo da Graça 12, 1170-165 Lisboa"}, {"503 918 244", "2,60", "0,80", "1,90", "5,30"}},
    {"school trip consent", "pt", 2,
     "Escola Básica de Alvalade – Visita de estudo ao Oceanário de Lisboa, 6 de maio\nCusto: 12 € (autocarro e "
     "entrada)\n\nEu, Sandra Albuquerque Neves, encarregada de educação do aluno Duarte, do 4.º B, autorizo a sua "
     "participação.\nContacto: 936 552 018\nCartão de Cidadão: 14567823 4ZX8\nAssinatura: S. Neves",
     {"Sandra Albuquerque Neves", "Duarte", "S. Neves"},
     {"Escola Básica de Alvalade", "Oceanário de Lisboa", "maio"},
     {}, {"936 552 018", "14567823 4ZX8"}, {"12 €"}},
    {"residents minutes", "pt", 5,
     "Ata da reunião de condóminos – Edifício Jacarandá, Rua do Brasil 150, 3030-175 Coimbra\nData: 20 de fevereiro, 21h\n"
     "Presentes: Sr. Valdemar Quintela, D. Amélia Rebelo, Sr. e Sra. Cordeiro, Eng. Hélio Bastos\n1. Aprovação "
     "das contas de 2024\n2. Obras na cobertura: o Sr. Quintela apresentou três orçamentos; aprovado o da Telhados "
     "Mondego, Lda.\n3. Outros assuntos: a D. Amélia pediu nova lâmpada na garagem.",
     {"Valdemar Quintela", "Amélia Rebelo", "Cordeiro", "Hélio Bastos", "Quintela", "Amélia"},
     {"Edifício Jacarandá", "Telhados Mondego, Lda.", "fevereiro"},
     {"1. Aprovação das contas de 2024"}, {"Rua do Brasil 150, 3030-175 Coimbra"}, {"21h"}},
};

} // namespace MaskerUnseenSet
