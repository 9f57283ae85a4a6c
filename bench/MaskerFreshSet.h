/*
 * Pairs sample documents with the results that masking should give, as one constant table with no
 * functions of its own. The text of a case goes through the masker, and the output is then held
 * against the five lists beside it: two name what must have gone, three name what must still
 * stand. The table thus measures both directions at once, and a masker that blanks out everything,
 * or nothing, cannot do well on it. Text, lists and head count are kept in step by hand, since
 * nothing here checks one against another. The data is constant and needs no set-up call.
 */
#pragma once

// A held-out set of household and office texts for the names level: chats, e-mails, minutes,
// rotas, rows, forms, a CV, a will, notes in small letters, lists, letters, reports, receipts,
// a guest list, a team sheet, a diary, a tenancy, an incident report. It was written before the
// person rules that it measures were changed, and it is measured once, when they are done: nobody
// tunes a rule, a list or the tagger by looking at it, and nothing prints its texts or names.
//
// Each case lists, spelled exactly as in its text, every mention of a person that must not stand
// in the masked text, the things a reader keeps (firms, institutions, places, products, headings,
// days), numbered lines that must stay whole, and the numbers that must be masked or kept. A
// string counts at each of its occurrences as a whole word, the longest string of a list first.

#include <initializer_list>

namespace MaskerFreshSet {

// An aggregate with no constructor, so a row fills the fields by position. The last five fields
// share one type, and a list put in the wrong slot still compiles: a postcode moved from
// numbersMasked to numbersKept would turn from "must go" into "must stay". An empty {} therefore
// has to hold the place of a list without entries when others follow it. Strings and lists are
// only pointed to. Copying a Case copies the pointers and the list views, not the arrays behind
// them, so a copy must not outlive the object whose braces created those arrays.
struct Case {
    // A label for grouping results, not a key: "chat" marks three rows, "letter" five and "cv"
    // just one, so a lookup by genre can meet several cases. A result per genre has to add up its
    // rows first, and one for a genre with a single row rests on that text alone. The label
    // describes the kind of text loosely, as a phone message also goes under "letter". It is a
    // plain C string, so compare its characters, not the pointer: whether equal literals share one
    // address is left to the compiler.
    const char *genre;
    // Kept by hand and not derivable from the size of the people list, which holds spellings. The
    // first chat has 5 people but 9 spellings, because given names and an @ handle are listed
    // beside the full names. The first table under "Rows under headers" has 10 people and 15
    // strings, as a child's first name and surname stand in separate cells. It can also go the
    // other way: the flower and brass rota has 7 people for 6 strings, since "Mr & Mrs" before one
    // surname makes two. Recount it when a text gains or loses a person.
    int persons; // distinct people named in the text
    // Most texts are raw literals, where everything between R"~( and )~" is data: line breaks,
    // runs of spaces and quotes all reach the masker. Re-indenting a continuation line or putting
    // a comment inside would change the sample. The text starts right after the opening bracket
    // and ends right before the closing one, so it gains no blank line at either end. The
    // membership table is an ordinary literal instead, so that its column tabs show as \t and
    // survive an editor that turns tabs into spaces. Accented letters need the same encoding and
    // the same composed or decomposed form here as in the lists.
    const char *text;
    // One entry per spelling: a full name, a bare given name, a surname, a handle with its @ or a
    // possessive with its 's. Titles and kin words such as Mr or Aunt stay out, since only the
    // name itself must go. Counting the longest first keeps a short form from being found inside a
    // long one. In the first chat the second speaker's full name stands twice and the given name
    // alone once, so the counts are 2 and 1; a separate search for the given name would find 3.
    // Capitals and accents count too, so the minutes list one given name both in mixed case and in
    // full capitals.
    std::initializer_list<const char *> people;
    // Guards against masking too much. Besides firms and places it holds plain words that get a
    // capital from their position, such as "Fine", "Great" and "Rained" at the start of a
    // sentence, and the relationship words in the membership table. A firm is listed by its full
    // name, because a part of it can also be somebody's surname: on the decorators' invoice one
    // surname has to stay inside the firm's name and go in the signature. Month words are no sure
    // sign of a date either, as the wedding list has guests called by them. An empty list, as in
    // the small-letters notes, sets no such demand.
    std::initializer_list<const char *> keep;
    // Number plus capitalised words is also the shape of a street address, so these lines show
    // whether agenda items, ingredients and parts survive: "8 Cam Locks" against "7 Quarry Bank"
    // in the patient form. Five cases fill the list: the minutes, the will, the team sheet and the
    // two recipe-contents texts. An entry need not reach the end of its line. On the team sheet "1
    // Goalkeeper" stops before the player, whose name must go. The will lists only clauses 1 and
    // 4, because 2, 3 and 5 name people and cannot stay whole. The number belongs to the entry: it
    // tells "4 Centre Back" from "5 Centre Back".
    std::initializer_list<const char *> lines; // numbered lines to keep whole
    // Wider than the name says: beside phone, card, account and identity numbers it holds e-mail
    // addresses, postcodes and, in the Christmas card list, street lines such as "12 rue des
    // Tanneurs". Entries are written with the spaces and hyphens of the text, so "40-11-62" would
    // not be found as 401162. The list is a selection. The patient form lists the postcode "BD24
    // 9AB" but not the street line before it, and the booking lists the card number but not its
    // expiry date. For a number that stands in neither this list nor numbersKept, the table states
    // no expected result.
    std::initializer_list<const char *> numbersMasked;
    // Amounts, dates, references and percentages that a reader still needs. Many look much like
    // the entries of numbersMasked, so the words around them have to decide: the 7-digit booking
    // reference "3318201" stays while the 8-digit account "31926458" goes, and the policy number
    // "7741-22-0093" stays while the sort code "40-11-62" goes. This list samples as well. The
    // membership table names just the first and last of its six member numbers, "M-0412" and
    // "M-0417", and the first table of rows names "£6.00" but not the "£12.00" that stands there
    // three times.
    std::initializer_list<const char *> numbersKept;
};

// The size comes from the initialiser, so a new row needs no count changed elsewhere, and a
// range-based for can walk the table. With inline, the source files that include this header share
// one table, and they must all see the same definition. The braces in a row create the arrays
// behind its lists, and their lifetime is extended to that of the table, which lasts as long as
// the program; pointers and lists taken from a row therefore stay valid after a loop. After
// changing a text, go through the rest of its row, as the head count and all five lists depend on
// it.
inline const Case cases[] = {
    // Group chats.
    {"chat", 5, R"~(12/03/2024, 21:09 - Messages and calls are end-to-end encrypted. No one outside of this chat can read them.
12/03/2024, 21:10 - Oyelade Fasanmi created group "Plot 14 Growers"
12/03/2024, 21:11 - Oyelade Fasanmi: water butts are empty again
12/03/2024, 21:14 - Thorvald Brekkhus: I'll bring the hose on Saturday
12/03/2024, 21:15 - Oyelade Fasanmi: thanks Thorvald 🙏
12/03/2024, 21:20 - Wren Albury: can someone take my courgettes? I'm in Whitstable till Tuesday
12/03/2024, 21:22 - Kazimierz Jabłoński: me! Wren leave them by the shed
13/03/2024, 07:02 - Thorvald Brekkhus: Kazimierz you still owe me for the manure
13/03/2024, 07:30 - Oyelade Fasanmi: <Media omitted>
13/03/2024, 07:31 - Marisela Huarachi: Ordered seed potatoes from Thompson & Morgan, £18.40 split five ways
13/03/2024, 07:33 - Wren Albury: 👍 @Marisela I'll transfer tonight)~",
     {"Oyelade Fasanmi", "Thorvald Brekkhus", "Thorvald", "Wren Albury", "Wren", "Kazimierz Jabłoński", "Kazimierz",
      "Marisela Huarachi", "@Marisela"},
     {"Whitstable", "Thompson & Morgan", "Tuesday", "Saturday", "Plot 14 Growers"}, {}, {}, {"£18.40"}},
    {"chat", 6, R"~([10:02] Dagrun Solheim: Morning! Is the van booked for the move?
[10:03] Ekene Nwachukwu-Hart: yes, Enterprise on Mill Road, pick up 8am
[10:05] Dagrun Solheim: brilliant. Ekene can you drive?
[10:06] Luz Marina Betancourt: I can drive if he can't
[10:06] Ekene Nwachukwu-Hart: Luz Marina you're a star
[10:09] Basil Okonedo-Reyes: I'll bring pizza from Domino's
[10:10] Dagrun Solheim: Basil you legend
[10:12] Hiroko Tanabe: sorry only just seen this, I've got little Ottilie until 2)~",
     {"Dagrun Solheim", "Ekene Nwachukwu-Hart", "Ekene", "Luz Marina Betancourt", "Luz Marina", "Basil Okonedo-Reyes",
      "Basil", "Hiroko Tanabe", "Ottilie"},
     {"Enterprise", "Mill Road", "Domino's", "Morning"}, {}, {}, {}},
    {"chat", 4, R"~(3/12/24, 9:09 PM - Darnell Whitacre: who's bringing the grill to Lake Tahoe?
3/12/24, 9:11 PM - Consuelo Arredondo: Hector's truck has room
3/12/24, 9:12 PM - Héctor Arredondo: yep. Darnell you're on burgers
3/12/24, 9:15 PM - Nalani Kahananui: I'll do s'mores 🔥
3/12/24, 9:20 PM - Darnell Whitacre: Costco run Saturday, Venmo me after)~",
     {"Darnell Whitacre", "Darnell", "Consuelo Arredondo", "Hector's", "Héctor Arredondo", "Nalani Kahananui"},
     {"Lake Tahoe", "Costco", "Venmo", "Saturday"}, {}, {}, {}},
    {"slack-teams", 5, R"~(#office-move · Slack export
Solvor Aarflot  9:14 AM
@channel the new desks from IKEA arrive Thursday. Please clear your drawers.
Rafael Oyarzún  9:16 AM
@Solvor do we keep the old monitors?
Solvor Aarflot  9:20 AM
yes — Lakshmi will label them. @Lakshmi ok?
Lakshmi Venkataraman  9:31 AM
on it. Tobenna is off sick so I'll do his row too
Miles Ashcombe-Vale  9:40 AM
Reminder: Zoom all-hands at 3. Rafael is presenting the Jira migration.)~",
     {"Solvor Aarflot", "@Solvor", "Rafael Oyarzún", "Rafael", "Lakshmi Venkataraman", "Lakshmi", "@Lakshmi", "Tobenna",
      "Miles Ashcombe-Vale"},
     {"IKEA", "Zoom", "Jira", "Thursday", "Slack", "Reminder"}, {}, {}, {}},
    {"slack-teams", 3, R"~([14/05/2024 11:02] Priyamvada Iyer-Kerr
Can we move the supplier call?
[14/05/2024 11:04] Colm Ua Dubhthaigh
Fine by me. Outlook says Wednesday at 10 is free.
[14/05/2024 11:05] Priyamvada Iyer-Kerr
Great, I'll tell Mrs Adwoa Boateng-Sarpong at Halcyon Foods Ltd.)~",
     {"Priyamvada Iyer-Kerr", "Colm Ua Dubhthaigh", "Adwoa Boateng-Sarpong"},
     {"Outlook", "Wednesday", "Halcyon Foods Ltd", "Fine", "Great"}, {}, {}, {}},

    // E-mails with headers.
    {"email", 4, R"~(From: Ingeborg Thorsdottir <i.thorsdottir@fjordmail.no>
To: Caetano Ribeiro-Matos <caetano.rm@correio.pt>
Cc: Alisha Pervaiz; Benedek Szalai
Date: Mon, 3 Feb 2025 08:47
Subject: Re: Boiler service

Hi Caetano,

The engineer from British Gas came on Friday and said the flue needs replacing. Alisha has the quote (£640.00, ref BG-7730219).
Benedek, could you book the day off?

Best,
Ingeborg

Ingeborg Thorsdottir
Flat 2, 41 Bellhouse Crescent
Leamington Spa
CV32 6BT)~",
     {"Ingeborg Thorsdottir", "Ingeborg", "Caetano Ribeiro-Matos", "Caetano", "Alisha Pervaiz", "Alisha", "Benedek Szalai",
      "Benedek"},
     {"British Gas", "Friday", "Boiler service"}, {}, {"i.thorsdottir@fjordmail.no", "caetano.rm@correio.pt", "CV32 6BT"},
     {"£640.00", "BG-7730219"}},
    {"email", 3, R"~(From: "Okolie, Chidera" <chidera.okolie@lambda-mail.com>
To: Householders <residents@ashgrovecourt.org.uk>
Subject: Car park resurfacing

Dear all,
Tarmac Direct Ltd will resurface the car park on 17 March 2025. Please move your cars by 7am. Mr R. Vanterpool at no. 6 has kindly offered his drive for two cars, and Mrs Violet Ashworth-Penhaligon for one more.
Thanks to R. Vanterpool and to Violet for helping.
Chidera Okolie
Secretary, Ashgrove Court Residents' Association)~",
     {"Okolie, Chidera", "Chidera Okolie", "R. Vanterpool", "Violet Ashworth-Penhaligon", "Violet"},
     {"Tarmac Direct Ltd", "Ashgrove Court Residents' Association", "Householders", "Car park resurfacing"}, {},
     {"chidera.okolie@lambda-mail.com", "residents@ashgrovecourt.org.uk"}, {"17 March 2025"}},
    {"email", 5, R"~(From: Facilities <facilities@brennanlogistics.co.uk>
To: All Staff
Subject: Fire drill and first aiders

The fire drill is on Wednesday at 11:00.
Fire wardens: Ground floor – IFEOMA NWOSU-DARKO; First floor – Radomír Horák; Second floor – Ernest Tiernan-Ubah.
First aiders: S. Kapoor-Whyte (ext. 2214), Dermot Lally.
If you can't reach Dermot, try Ifeoma's mobile. Horák's team covers the warehouse.

Brennan Logistics Ltd — Health & Safety)~",
     {"IFEOMA NWOSU-DARKO", "Radomír Horák", "Ernest Tiernan-Ubah", "S. Kapoor-Whyte", "Dermot Lally", "Dermot", "Ifeoma's",
      "Horák's"},
     {"Facilities", "All Staff", "Wednesday", "Brennan Logistics Ltd", "Health & Safety"}, {},
     {"facilities@brennanlogistics.co.uk"}, {}},
    {"email", 3, R"~(On Tue, 11 Feb 2025 at 16:02, Bartosz Wilczyński <bartosz.wilczynski@poczta.pl> wrote:
> Hi Comfort, the boxes are ready at our warehouse in Łódź.

Thanks Bartosz! I'll send Adebowale with the van on Friday.

Comfort Owusu-Antwi
Procurement Manager
Sankofa Textiles Ltd
M: +44 7700 900488)~",
     {"Bartosz Wilczyński", "Bartosz", "Comfort Owusu-Antwi", "Comfort", "Adebowale"},
     {"Procurement Manager", "Sankofa Textiles Ltd", "Łódź", "Friday"}, {},
     {"bartosz.wilczynski@poczta.pl", "+44 7700 900488"}, {"11 Feb 2025"}},

    // Minutes and schedules.
    {"minutes", 7, R"~(WESTFIELD ALLOTMENT SOCIETY
Minutes of the Committee Meeting, 9 January 2025
Present: Gwilym ap Rhys (Chair), Folasade Ogunleye, Mateusz Grzybowski, Clay Petrakis, Aoife Nic Giolla Phádraig
Apologies: Sanjeev Raghunathan, Ottoline Ferrars

AGENDA
1 Welcome and Apologies
2 Minutes of the Last Meeting
3 Treasurer's Report
4 Water Supply
5 Any Other Business

1. The Chair welcomed everyone. Clay apologised for arriving late.
3. Folasade reported a balance of £2,318.55. The Westfield Horticultural Society grant has been paid.
4. Mateusz said the standpipe by plot 9 leaks.
ACTION: Mateusz to call Severn Trent.
ACTION: Aoife and Clay to draft the rota.
ACTION: FOLASADE to send the accounts to Mr Raghunathan.
Next meeting: Thursday 6 February.)~",
     {"Gwilym ap Rhys", "Folasade Ogunleye", "Folasade", "FOLASADE", "Mateusz Grzybowski", "Mateusz", "Clay Petrakis", "Clay",
      "Aoife Nic Giolla Phádraig", "Aoife", "Sanjeev Raghunathan", "Raghunathan", "Ottoline Ferrars"},
     {"WESTFIELD ALLOTMENT SOCIETY", "Westfield Horticultural Society", "Severn Trent", "Thursday", "AGENDA", "ACTION"},
     {"1 Welcome and Apologies", "2 Minutes of the Last Meeting", "3 Treasurer's Report", "4 Water Supply",
      "5 Any Other Business"},
     {}, {"£2,318.55", "9 January 2025"}},
    {"rota-schedule", 6, R"~(School run rota (Hollins Park Primary)
Monday: Olive Castañares
Tuesday: Dmitri & Yulia Avdeyenko
Wednesday: Olive
Thursday: Kwesi Ampofo-Baffour
Friday: Xiadani Huerta
Swaps: text Yulia or Kwesi. If Kwesi can't, Aunt April covers.)~",
     {"Olive Castañares", "Olive", "Dmitri", "Yulia Avdeyenko", "Yulia", "Kwesi Ampofo-Baffour", "Kwesi", "Xiadani Huerta",
      "April"},
     {"Hollins Park Primary", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"}, {}, {}, {}},
    {"rota-schedule", 7, R"~(ST BARNABAS FLOWER & BRASS ROTA
Advent Sunday     Mrs Wickramasinghe, Miss Ptolemy
8 Dec             Mr & Mrs Ferreday
15 Dec            Ms Kalinowska
Christmas Eve     Everyone, please!
Brass: Major Ellory-Fitch (polish), Mr Basu
Swaps to Mrs Wickramasinghe please.)~",
     {"Wickramasinghe", "Ptolemy", "Ferreday", "Kalinowska", "Ellory-Fitch", "Basu"},
     {"ST BARNABAS", "Advent Sunday", "Christmas Eve", "Brass"}, {}, {}, {}},
    {"rota-schedule", 6, R"~(Interview schedule — Thursday 20 March
09:00  Candidate: Aleksandr Bondarenko    Panel: Hye-jin Kwon, Matthias Oberhuber
10:00  Candidate: Nokuthula Sithole    Panel: Hye-jin Kwon, Lyle Penrose
11:30  Candidate: Sven-Erik Åkesson    Panel: Matthias Oberhuber, Lyle Penrose
Room: Boardroom 2, Harcourt House. Lunch from Pret A Manger.)~",
     {"Aleksandr Bondarenko", "Hye-jin Kwon", "Matthias Oberhuber", "Nokuthula Sithole", "Lyle Penrose", "Sven-Erik Åkesson"},
     {"Harcourt House", "Pret A Manger", "Thursday"}, {}, {}, {"20 March"}},

    // Rows under headers.
    {"rows", 10, R"~(First Name,Surname,Guardian,Contact No,Paid
Soraya,Benmansour,Latifa Benmansour,07700 900582,£12.00
Tadhg,Ó Murchú,Siobhán Ó Murchú,07700 900613,£12.00
Ezinne,Okorafor,Chukwuemeka Okorafor,07700 900744,£0.00
Wilhelmina,van den Broeck,Pieter van den Broeck,07700 900835,£12.00
Rosalía,Mamani Condori,Efraín Mamani,07700 900926,£6.00)~",
     {"Soraya", "Benmansour", "Latifa Benmansour", "Tadhg", "Ó Murchú", "Siobhán Ó Murchú", "Ezinne", "Okorafor",
      "Chukwuemeka Okorafor", "Wilhelmina", "van den Broeck", "Pieter van den Broeck", "Rosalía", "Mamani Condori",
      "Efraín Mamani"},
     {}, {}, {"07700 900582", "07700 900613", "07700 900744", "07700 900835", "07700 900926"}, {"£6.00"}},
    {"rows", 12,
     "Member ID\tName\tNext of Kin\tRelationship\tJoined\n"
     "M-0412\tBogdan Ciobanu\tIleana Ciobanu\tWife\t2019\n"
     "M-0413\tMirembe Nakato\tWasswa Ssemakula\tBrother\t2020\n"
     "M-0414\tRuaidhrí Mac Giolla Bhríde\tOrla Mac Giolla Bhríde\tMother\t2021\n"
     "M-0415\tSigrún Hallgrímsdóttir\tBjörn Hallgrímsson\tFather\t2021\n"
     "M-0416\tSiti Aisyah binti Kamaruddin\tKamaruddin bin Osman\tFather\t2022\n"
     "M-0417\tTrịnh Minh Khoa\tLê Ngọc Hồng\tMother\t2023\n",
     {"Bogdan Ciobanu", "Ileana Ciobanu", "Mirembe Nakato", "Wasswa Ssemakula", "Ruaidhrí Mac Giolla Bhríde",
      "Orla Mac Giolla Bhríde", "Sigrún Hallgrímsdóttir", "Björn Hallgrímsson", "Siti Aisyah binti Kamaruddin",
      "Kamaruddin bin Osman", "Trịnh Minh Khoa", "Lê Ngọc Hồng"},
     {"Wife", "Brother", "Mother", "Father"}, {}, {}, {"M-0412", "M-0417"}},
    {"rows", 5, R"~(Name;Role;Contact;Available
Ashok Venugopal;Captain;07700 900157;Sat
HARJIT KAUR DHILLON;Wicketkeeper;07700 900268;Sat/Sun
tariq mahmood;Bowler;07700 900379;Sun
Wynn Kotze;Batter;;Sat
Barnaby Inkpen-Sisay;Umpire;;Sun)~",
     {"Ashok Venugopal", "HARJIT KAUR DHILLON", "tariq mahmood", "Wynn Kotze", "Barnaby Inkpen-Sisay"},
     {"Captain", "Wicketkeeper", "Bowler", "Umpire"}, {}, {"07700 900157", "07700 900268", "07700 900379"}, {}},

    // Forms.
    {"form", 5, R"~(BRAMBLEWOOD SCOUT GROUP — PHOTOGRAPHY AND TRIP CONSENT FORM
Forename(s): KAITO    Surname: FUJISAWA-HOLM    Section: Cubs
Parent/Guardian name(s): Emiko Fujisawa-Holm   Relationship: Mother
Emergency contact: MR OSWIN TREGARTHEN    Tel: 07700 900417
Doctor: Dr Anjolaoluwa Bankole, Elmtree Medical Centre
Allergies: none known
I consent to my child taking part in the trip to Go Ape, Thetford Forest.
SIGNED: E. FUJISAWA-HOLM    WITNESS: PERPETUA ODHIAMBO-OTIENO    DATE: 22/04/2025)~",
     {"KAITO", "FUJISAWA-HOLM", "Emiko Fujisawa-Holm", "OSWIN TREGARTHEN", "Anjolaoluwa Bankole", "E. FUJISAWA-HOLM",
      "PERPETUA ODHIAMBO-OTIENO"},
     {"BRAMBLEWOOD SCOUT GROUP", "PHOTOGRAPHY AND TRIP CONSENT FORM", "Elmtree Medical Centre", "Go Ape", "Thetford Forest",
      "Cubs"},
     {}, {"07700 900417"}, {"22/04/2025"}},
    {"form", 3, R"~(NEW PATIENT REGISTRATION — GREYFRIARS SURGERY
Title: MRS   Given name(s): MEI LING   Family name: CHUA
Preferred name: Meiling   NHS No: 943 476 5910
Address: 7 Quarry Bank, Settle, BD24 9AB
Next of kin (name): RAGNHILD SØRENSEN-CHUA   Relationship: daughter
Carer(s): Ahmad Zulkifli bin Hamzah
Signed: Mei Ling Chua       Date: 02/09/2024)~",
     {"MEI LING", "CHUA", "Meiling", "RAGNHILD SØRENSEN-CHUA", "Ahmad Zulkifli bin Hamzah", "Mei Ling Chua"},
     {"NEW PATIENT REGISTRATION", "GREYFRIARS SURGERY"}, {}, {"943 476 5910", "BD24 9AB"}, {"02/09/2024"}},
    {"form", 3, R"~(Booking confirmation — Casa Rural El Olivar, Ronda
Guest: Itzel Zapata Mondragón   NIE: X4829173R
Travelling with: Ulises Zapata, Jimena Zapata (aged 6)
Card: 4929 1804 3317 2657 exp 11/27
Total paid: €486.00   Booking ref: 3318201)~",
     {"Itzel Zapata Mondragón", "Ulises Zapata", "Jimena Zapata"}, {"Casa Rural El Olivar", "Ronda", "Booking confirmation"}, {},
     {"X4829173R", "4929 1804 3317 2657"}, {"€486.00", "3318201"}},

    // A CV and a will.
    {"cv", 3, R"~(ANASTAZJA WIERZBICKA-AAKRE
Data Analyst · Gdańsk / Remote · anastazja.wl@protonmail.com · +48 512 384 961

PROFILE
Analyst with six years in banking and e-commerce.

EXPERIENCE
2021–present  Senior Analyst, Allegro sp. z o.o., Poznań
2018–2021     Analyst, Nordea Bank Abp, Gdańsk

SKILLS
SQL, Tableau, Power BI

REFERENCES
Dr Eustace Marlowe-Pryce, University of Gdańsk
Bolesław Kędzierski, Head of Data, Allegro)~",
     {"ANASTAZJA WIERZBICKA-AAKRE", "Eustace Marlowe-Pryce", "Bolesław Kędzierski"},
     {"PROFILE", "EXPERIENCE", "SKILLS", "REFERENCES", "Allegro sp. z o.o.", "Nordea Bank Abp", "Poznań", "Tableau", "Power BI",
      "University of Gdańsk", "Data Analyst"},
     {}, {"anastazja.wl@protonmail.com", "+48 512 384 961"}, {}},
    {"will", 7, R"~(DRAFT — NOT SIGNED
LAST WILL AND TESTAMENT OF MARGARETHA JOHANNA VAN DER WESTHUIZEN
I, Margaretha Johanna van der Westhuizen, of Franschhoek, declare this to be my last will.
1. I revoke all earlier wills.
2. I appoint my son Pieter-Hendrik van der Westhuizen and my friend Cyprian Ndlovu-Maseko as executors.
3. I leave my piano to my granddaughter Annelie and my books to the Hereford Cathedral Library.
4. I leave £5,000 to the Royal National Lifeboat Institution.
5. The residue is to be shared equally between my children Pieter-Hendrik and Jacoba Fourie (née van der Westhuizen).
Signed by MARGARETHA J. VAN DER WESTHUIZEN in our presence:
Witness 1: Temitope Alabi-Oduya      Witness 2: Caspar Hollingsworth-Blythe)~",
     {"MARGARETHA JOHANNA VAN DER WESTHUIZEN", "Margaretha Johanna van der Westhuizen", "Pieter-Hendrik van der Westhuizen",
      "Pieter-Hendrik", "Cyprian Ndlovu-Maseko", "Annelie", "Jacoba Fourie", "van der Westhuizen",
      "MARGARETHA J. VAN DER WESTHUIZEN", "Temitope Alabi-Oduya", "Caspar Hollingsworth-Blythe"},
     {"LAST WILL AND TESTAMENT", "Franschhoek", "Hereford Cathedral Library", "Royal National Lifeboat Institution"},
     {"1. I revoke all earlier wills.", "4. I leave £5,000 to the Royal National Lifeboat Institution."}, {}, {"£5,000"}},

    // Notes and messages in small letters.
    {"small-letters", 6, R"~(sat — rang auntie faridah about xmas, she's doing the turkey. told obinna and chinwe we'd bring crackers
sun — kemi's birthday drinks, 7ish. need to get her a card. uncle ravindra picking up nana from the station
mon — dentist 9.40. ask mrs pennington-hesketh if the boys can go to hers after school)~",
     {"faridah", "obinna", "chinwe", "kemi's", "ravindra", "pennington-hesketh"}, {}, {}, {}, {}},
    {"small-letters", 3,
     R"~(hey its me. cant make tonight, little jarrah has a temperature 🤒 can you tell ayomide and the others? mireille said she'd take my shift on thurs. x)~",
     {"jarrah", "ayomide", "mireille"}, {}, {}, {}, {}},

    // Lists.
    {"todo", 6, R"~(TO DO (before the party)
- Fergus: fix the gate latch
- Poppy & Bertil: balloons + bunting from Hobbycraft
- Ifunanya: chase the caterers (Papa Ling's Kitchen)
- Wojtek: collect chairs from St Aidan's Church Hall
- [ ] ask Radek about the speakers)~",
     {"Fergus", "Poppy", "Bertil", "Ifunanya", "Wojtek", "Radek"},
     {"TO DO", "Hobbycraft", "Papa Ling's Kitchen", "St Aidan's Church Hall"}, {}, {}, {}},
    {"guest-list", 14, R"~(WEDDING GUEST LIST — Chiagozie & Eskil — Saturday 13 September 2025 — The Barns at Hollowfield
Table 1: Chiagozie Umeadi, Eskil Norrgård, Ngozika Umeadi (mother of the bride), Per-Olof Norrgård
Table 2: Autumn Oyebanji, Faisal al-Rashidi + 1, Hana bint Khalid Al-Mansouri
Table 3: Auntie June Mbatha, Uncle August Strandberg, the Albuquerque-Soto family (4)
Table 4: Jomo Kariuki
Dietary: Per-Olof – vegan; Faisal – halal; June – no nuts.
RSVP still to come: Kaspars Ozoliņš, Līga Ozoliņa, Tevite Havili)~",
     {"Chiagozie", "Eskil", "Chiagozie Umeadi", "Eskil Norrgård", "Ngozika Umeadi", "Per-Olof Norrgård", "Per-Olof",
      "Autumn Oyebanji", "Faisal al-Rashidi", "Faisal", "Hana bint Khalid Al-Mansouri", "June Mbatha", "June",
      "August Strandberg", "Albuquerque-Soto", "Jomo Kariuki", "Kaspars Ozoliņš", "Līga Ozoliņa", "Tevite Havili"},
     {"WEDDING GUEST LIST", "The Barns at Hollowfield", "Saturday", "Dietary"}, {}, {}, {"13 September 2025"}},
    {"guest-list", 13, R"~(Isla-Bryony's 7th birthday — RSVPs (party at Jump Nation, Sat 2pm)
Yes: Tilly, Ananya, Bartek, Oluwatobi ("Tobi"), Freddie M., Freddie W.
No: Niamh (away)
Maybe: Juniper (mum Bex will text), Sorrel
Parents staying: Bex, Jonno (Tilly's dad), Gaz)~",
     {"Isla-Bryony's", "Tilly", "Tilly's", "Ananya", "Bartek", "Oluwatobi", "Tobi", "Freddie M.", "Freddie W.", "Niamh", "Juniper",
      "Bex", "Sorrel", "Jonno", "Gaz"},
     {"Jump Nation"}, {}, {}, {}},
    {"team-sheet", 16, R"~(HARTCLIFFE ROVERS U14 v MENDIP ATHLETIC U14 — Sunday 10:30, Ashton Court
1 Goalkeeper — Kobe Appiah-Kubi
2 Right Back — Thiago Saldanha
3 Left Back — Wiktor Pawlak
4 Centre Back — Reuben Alcock-Fenn
5 Centre Back — Dara Ó Conaill
6 Holding Midfield — Mustafa Haidari
7 Right Wing — Jayden-Kai Rooke
8 Central Midfield — Emre Yıldırım
9 Striker — Kwadwo Boakye (C)
10 Attacking Midfield — Luka Matić
11 Left Wing — Sami Laakso
Subs: Ibrahim Sesay, Finnian Crowe
Manager: Drew Halloway-Pike
Notes: Kwadwo is captain, Luka takes penalties, Dara O Conaill takes free kicks. Lifts: Mr Saldanha and Ms Haidari.)~",
     {"Kobe Appiah-Kubi", "Thiago Saldanha", "Wiktor Pawlak", "Reuben Alcock-Fenn", "Dara Ó Conaill", "Mustafa Haidari",
      "Jayden-Kai Rooke", "Emre Yıldırım", "Kwadwo Boakye", "Luka Matić", "Sami Laakso", "Ibrahim Sesay", "Finnian Crowe",
      "Drew Halloway-Pike", "Kwadwo", "Luka", "Dara O Conaill", "Saldanha", "Haidari"},
     {"HARTCLIFFE ROVERS", "MENDIP ATHLETIC", "Ashton Court", "Sunday"},
     {"1 Goalkeeper", "2 Right Back", "3 Left Back", "4 Centre Back", "5 Centre Back", "6 Holding Midfield", "7 Right Wing",
      "8 Central Midfield", "9 Striker", "10 Attacking Midfield", "11 Left Wing"},
     {}, {}},
    {"recipe-contents", 2, R"~(Granny Philippa's Lamb Tagine (serves 6)
Ingredients
2 Large Onions
3 Cloves Garlic
1 Tsp Ground Cinnamon
2 Tsp Ras el Hanout
800 g Lamb Shoulder
400 g Chopped Tomatoes
1 Preserved Lemon
Method
Brown the lamb in batches, soften the onions, then simmer everything for two hours.
From Philippa's notebook; Yusuf Benali says add apricots.)~",
     {"Philippa's", "Yusuf Benali"}, {"Lamb Tagine", "Ingredients", "Method"},
     {"2 Large Onions", "3 Cloves Garlic", "1 Tsp Ground Cinnamon", "2 Tsp Ras el Hanout", "800 g Lamb Shoulder",
      "400 g Chopped Tomatoes", "1 Preserved Lemon"},
     {}, {}},
    {"recipe-contents", 1, R"~(WARDROBE ASSEMBLY INSTRUCTIONS
Contents
1 Safety Information
2 Parts List
3 Tools Required
4 Assembly Steps
5 Care and Cleaning

Parts List
2 Side Panels
1 Top Panel
4 Shelf Pins
8 Cam Locks
16 Wooden Dowels
1 Allen Key
Questions? Ask for Radoslava at the Homebase returns desk.)~",
     {"Radoslava"}, {"WARDROBE ASSEMBLY INSTRUCTIONS", "Contents", "Homebase", "Questions"},
     {"1 Safety Information", "2 Parts List", "3 Tools Required", "4 Assembly Steps", "5 Care and Cleaning", "2 Side Panels",
      "1 Top Panel", "4 Shelf Pins", "8 Cam Locks", "16 Wooden Dowels", "1 Allen Key"},
     {}, {}},

    // Letters.
    {"letter", 4, R"~(Ms Dorothea Achterhof-Oyelowo
The Coach House
Linton Road
Ledbury
HR8 2QP

14 October 2024

Dear Ms Achterhof-Oyelowo,

Re: Your boundary hedge

Further to our conversation, I have asked Greenleaf Tree Surgeons Ltd to quote for the work. My neighbour Mr Lorcan Devereux has agreed to share the cost, and Mrs Devereux will let them through her garden.

Yours sincerely,

Bronwen Pugh-Llewellyn
Bronwen Pugh-Llewellyn (Mrs))~",
     {"Dorothea Achterhof-Oyelowo", "Achterhof-Oyelowo", "Lorcan Devereux", "Devereux", "Bronwen Pugh-Llewellyn"},
     {"Greenleaf Tree Surgeons Ltd", "Your boundary hedge"}, {}, {"HR8 2QP"}, {"14 October 2024"}},
    {"letter", 5, R"~(Christmas card list 2024
Mme Solène Abadie-Ferrand, 12 rue des Tanneurs, 31000 Toulouse
Sr. Ignacio Urquiza Beltrán, Calle Pintor Sorolla 15, 46002 Valencia
Sig.ra Benedetta Scarpellini, Via dei Mille 22, 40121 Bologna
Fam. Hoogendijk-Bakker, Keizersstraat 12, 1017 GC Amsterdam
Pani Urszula Sadowska-Mroczek, ul. Kwiatowa 7/3, 02-584 Warszawa)~",
     {"Solène Abadie-Ferrand", "Ignacio Urquiza Beltrán", "Benedetta Scarpellini", "Hoogendijk-Bakker",
      "Urszula Sadowska-Mroczek"},
     {"Christmas card list"}, {},
     {"12 rue des Tanneurs", "Calle Pintor Sorolla 15", "Via dei Mille 22", "Keizersstraat 12", "1017 GC", "ul. Kwiatowa 7/3",
      "02-584"},
     {}},
    {"letter", 3, R"~(Querida Maite:
Te escribo porque Begoña Arrieta Zubizarreta me pidió tu dirección. Nos vemos en Bilbao en Navidad; he comprado los regalos en El Corte Inglés.
Un abrazo,
Xabier)~",
     {"Maite", "Begoña Arrieta Zubizarreta", "Xabier"}, {"Bilbao", "El Corte Inglés", "Navidad"}, {}, {}, {}},
    {"letter", 4, R"~(Dear Aunt May and Uncle Forrest,
Thank you so much for the Lego set! We built the castle on Boxing Day.
Love from Dusty and Sunny xx)~",
     {"May", "Forrest", "Dusty", "Sunny"}, {"Lego", "Boxing Day", "Thank"}, {}, {}, {}},
    {"letter", 2, R"~(PHONE MESSAGE
For: Philomena
From: Mr Tshepo Mokoena, Barrowcliffe Solicitors
Re: your mother's probate. Please call Mr Mokoena back on 0114 496 0357 before Friday.)~",
     {"Philomena", "Tshepo Mokoena", "Mokoena"}, {"PHONE MESSAGE", "Barrowcliffe Solicitors", "Friday"}, {},
     {"0114 496 0357"}, {}},

    // Reports and records.
    {"school-report", 5, R"~(HOLLYBANK ACADEMY — END OF YEAR REPORT 2023/24
Pupil: Tiwalade Ogundipe-Thwaite     Form: 8R     Tutor: Mr Florian Eckstein
English (Mrs Hyacinth Abernathy-Coyle): Tiwalade reads widely and her essay on the Industrial Revolution was excellent.
Maths (Mr D. Raczkowski): Tiwalade must show her working.
Science (Ms Oyinkansola Dada): A keen and careful scientist.
Tutor comment: A lovely year. Tiwalade's attendance is 98%. — F. Eckstein)~",
     {"Tiwalade Ogundipe-Thwaite", "Tiwalade", "Tiwalade's", "Florian Eckstein", "F. Eckstein", "Hyacinth Abernathy-Coyle",
      "D. Raczkowski", "Oyinkansola Dada"},
     {"HOLLYBANK ACADEMY", "END OF YEAR REPORT", "English", "Maths", "Science", "Industrial Revolution"}, {}, {}, {"98%"}},
    {"medical", 4, R"~(Appointment notes — Tues 4 March
Saw Dr Aurelio Santangelo at St Catherine's Hospital, Rheumatology. He thinks it may be Sjögren's syndrome rather than Raynaud's phenomenon; bloods to rule out Addison's disease.
Nurse Precious Mthembu took the bloods. Next appt with Dr Santangelo 15 April, 10:20.
Mum (Ottilia) came with me. Ask Dr Yevgenia Morozova-Hart (GP, Parkside Health Centre) about the referral to the Royal Free.)~",
     {"Aurelio Santangelo", "Santangelo", "Precious Mthembu", "Ottilia", "Yevgenia Morozova-Hart"},
     {"St Catherine's Hospital", "Rheumatology", "Sjögren's syndrome", "Raynaud's phenomenon", "Addison's disease",
      "Parkside Health Centre", "Royal Free"},
     {}, {}, {"15 April"}},
    {"invoice-receipt", 3, R"~(INVOICE No. 2025-0193
From: Tarrant & Tilley Decorators Ltd, Stroud GL5 3JH
To: Mr Bill Oduro-Whitcombe
Description                          Qty   Amount
Paint (Dulux Trade, Chalk White)      4    £112.00
Labour (Jędrzej Sowa, 3 days)         3    £540.00
TOTAL                                      £652.00
Payment to Tarrant & Tilley Decorators Ltd, sort code 40-11-62, account 31926458
Thank you! — Nyokabi Gathoni-Tilley)~",
     {"Bill Oduro-Whitcombe", "Jędrzej Sowa", "Nyokabi Gathoni-Tilley"},
     {"INVOICE", "Tarrant & Tilley Decorators Ltd", "Dulux Trade", "TOTAL", "Description", "Stroud"}, {},
     {"GL5 3JH", "40-11-62", "31926458"}, {"2025-0193", "£112.00", "£540.00", "£652.00"}},
    {"invoice-receipt", 1, R"~(Sainsbury's Local, Jericho
Receipt no. 4821773   12/01/2025 18:42
Served by: EBUNOLUWA
Semi-skimmed milk 2L      £1.65
Warburtons Toastie        £1.40
Heinz Beanz x4            £3.50
TOTAL                     £6.55
Mastercard 5453 0187 2264 3197 exp 08/26)~",
     {"EBUNOLUWA"}, {"Sainsbury's Local", "Warburtons", "Heinz", "TOTAL"}, {}, {"5453 0187 2264 3197"},
     {"4821773", "£6.55", "12/01/2025"}},
    {"diary", 5, R"~(Sunday 9 March
Rained all day. Rowan and I walked along the Macclesfield Canal to Marple and back. Saw Mrs Evangelina Papadakis with her new puppy. Rowan thinks she's lonely since Stavros died.
Monday 10 March
Work was awful. Ignatius from accounts took credit for my spreadsheet again. Told Rowan, who says I should write to Ms Fenella Gatward in HR. Gatward is fair, apparently.)~",
     {"Rowan", "Evangelina Papadakis", "Stavros", "Ignatius", "Fenella Gatward", "Gatward"},
     {"Macclesfield Canal", "Marple", "Sunday", "Monday", "Rained", "Work"}, {}, {}, {"9 March"}},
    {"tenancy", 4, R"~(ASSURED SHORTHOLD TENANCY AGREEMENT
This agreement is made on 1 August 2024 between
THE LANDLORD: KONSTANTINOS ALEXANDROU-HAYES of 22 Priory Lane, Frome BA11 1XY
and THE TENANTS: (1) Nomvula Zungu and (2) Ebere Chukwu-Lawson
The Deposit of £1,150.00 will be protected with the Deposit Protection Service.
The Tenants may not sublet without the Landlord's written consent.
Signed by the Landlord: K. ALEXANDROU-HAYES
Signed by the Tenants: N. ZUNGU, E. CHUKWU-LAWSON
Guarantor: Olúwadámilọ́lá Chukwu (Mrs), written as Oluwadamilola Chukwu on her passport)~",
     {"KONSTANTINOS ALEXANDROU-HAYES", "Nomvula Zungu", "Ebere Chukwu-Lawson", "K. ALEXANDROU-HAYES", "N. ZUNGU",
      "E. CHUKWU-LAWSON", "Olúwadámilọ́lá Chukwu", "Oluwadamilola Chukwu"},
     {"ASSURED SHORTHOLD TENANCY AGREEMENT", "THE LANDLORD", "THE TENANTS", "Deposit Protection Service"}, {}, {"BA11 1XY"},
     {"1 August 2024", "£1,150.00"}},
    {"incident-report", 5, R"~(INCIDENT REPORT — Claim ref. HX-44718230
Insured: Mr Gideon Kerslake-Nkemelu   Policy No: 7741-22-0093
Date of incident: 18/11/2024   Location: junction of Castle Street and Bridge Street, Shrewsbury
Third party driver: MARIANA DE LA TORRE VILLANUEVA, DNI 48392017V
Statement: I was waiting at the lights when the blue Seat Ibiza driven by Ms De la Torre hit my rear bumper. Her passenger, Joaquín Villanueva, took photos. PC Oriana Blackwood-Tse of West Mercia Police attended.
Witness: Cody Westerbeke, SSN 531 84 2276 (for the US insurer)
Repairs booked with Kwik Fit, Shrewsbury.)~",
     {"Gideon Kerslake-Nkemelu", "MARIANA DE LA TORRE VILLANUEVA", "De la Torre", "Joaquín Villanueva", "Oriana Blackwood-Tse",
      "Cody Westerbeke"},
     {"INCIDENT REPORT", "Castle Street", "Bridge Street", "Shrewsbury", "Seat Ibiza", "West Mercia Police", "Kwik Fit"}, {},
     {"48392017V", "531 84 2276"}, {"HX-44718230", "7741-22-0093", "18/11/2024"}},
    {"family-tree", 5, R"~(Family tree notes
Great-grandfather: Ramón Antonio de los Ríos Cárdenas (born 1902, Popayán) married María de las Nieves Quintero.
Paternal side: Abdulrahman bin Saeed bin Mubarak Al-Kuwari and his daughter Maryam bint Abdulrahman Al-Kuwari.
Welsh side: Dafydd ap Iorwerth ap Gruffydd of Llanrwst.
The parish register spells him Ramon Antonio de los Rios Cardenas, without accents.)~",
     {"Ramón Antonio de los Ríos Cárdenas", "María de las Nieves Quintero", "Abdulrahman bin Saeed bin Mubarak Al-Kuwari",
      "Maryam bint Abdulrahman Al-Kuwari", "Dafydd ap Iorwerth ap Gruffydd", "Ramon Antonio de los Rios Cardenas"},
     {"Family tree notes", "Popayán", "Llanrwst"}, {}, {}, {"1902"}},
    {"newsletter", 3, R"~(Rambling Club news
Heavy rain didn't stop us. Twelve of us set off from Malham Cove on Saturday. Ottavio Brambati led the way and Ines Abalos-Krüger brought flapjacks. Brambati says the Pennine Way is boggy after Gordale Scar.
Next month Osagie leads a walk around Grassington; book through the Ramblers app.)~",
     {"Ottavio Brambati", "Brambati", "Ines Abalos-Krüger", "Osagie"},
     {"Rambling Club", "Heavy rain", "Twelve", "Malham Cove", "Saturday", "Pennine Way", "Gordale Scar", "Grassington",
      "Ramblers"},
     {}, {}, {}},
};

} // namespace MaskerFreshSet
