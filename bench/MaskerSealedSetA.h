/*
 * Supplies an array of labelled sample documents as constant data; there is no code here that
 * masks or scores anything. An entry starts with a title, a language code ("en" or "de") and a
 * number, then gives the document's text, then five lists of strings picked out of that text. A
 * user of the array gets the text and the expectations about it from the same entry, so an edit to
 * a text has to be carried into its lists. The array is inline, so several source files can
 * include the header and still share one definition.
 */
#pragma once

// English texts from British, Irish, American, Australian, Indian and Nigerian settings and German
// texts, of everyday genres. Written before the rules it measures were changed and measured once;
// nobody tunes a rule by it and nothing prints its texts.

#include "HeldOutCase.h"

namespace MaskerSealedSet {

// Fields are matched by position, so an empty list is written as {} to keep later lists in place.
// After the text come people's names, then places, organisations and ordinary words, then whole
// lines, then contact details, street addresses and identity or payment numbers, then other
// figures. Strings copy the text's spelling, scan errors included. One stretch may be listed
// twice: in the allotment minutes the line "3. Rent: plot rent stays at £38 a year; half plots
// £19." is in the third list, and "£38" and "£19" in the fifth. Text pieces join without commas; a
// comma between two would start a new field.
inline const HeldOut::Case partA[] = {
    {"allotment society minutes", "en", 6,
     "Hillcrest Allotment Society: minutes of the committee meeting, Tuesday 4 March, held in the Scout Hut on Furze Lane.\n"
     "Present: Gwen Pardoe (chair), Saqib Beaumont-Akhtar, Olive Stannard, Dariusz Wrobel, Bill Hatherley.\n"
     "Apologies: Peony Crutchley.\n"
     "1. Water troughs: the troughs on plots 14 to 22 leak again. Dariusz is to ask Dunmore Plumbing for a quote before 31 March.\n"
     "2. Seed swap: Saturday 12 April, 10:00 to 13:00, in the Scout Hut. Olive has 40 packets of Kelvedon Wonder peas to give away.\n"
     "3. Rent: plot rent stays at £38 a year; half plots £19.\n"
     "4. Any other business: Bill reported that the shed on plot 9 was broken into over half term; nothing but a strimmer was taken. Gwen thanked Saqib for mending the main gate.\n"
     "Next meeting: Tuesday 1 April at 19:30.",
     {"Gwen Pardoe", "Saqib Beaumont-Akhtar", "Olive Stannard", "Dariusz Wrobel", "Bill Hatherley", "Peony Crutchley", "Dariusz", "Olive", "Bill", "Gwen", "Saqib"},
     {"Hillcrest Allotment Society", "Scout Hut", "Furze Lane", "Dunmore Plumbing", "Kelvedon Wonder", "Tuesday", "Saturday", "March", "April", "Apologies", "Present", "Water", "Seed", "Rent", "Next"},
     {"3. Rent: plot rent stays at £38 a year; half plots £19."},
     {},
     {"10:00", "13:00", "40", "£38", "£19", "19:30", "31"}},
    {"insurance claim form", "en", 3,
     "HOME CONTENTS CLAIM, Harrowgate Mutual Insurance\n"
     "Policy number: HMI-552190-C\n"
     "Policyholder: Mrs Delphina Pickersgill-Grewal\n"
     "Address: 27 Tennyson Crescent, Leamington Spa\n"
     "Postcode: CV32 6QT\n"
     "Telephone: 07700 914 382\n"
     "Email: d.pickersgillgrewal@mailbox.example\n"
     "Date of loss: 17/02/2025\n"
     "Cause: escape of water from the flat above (occupier Mr Jerome Akinwande)\n"
     "Items claimed:\n"
     "- Sofa, grey, bought from Lanworth Furniture in 2021: £1,240.00\n"
     "- Rug, wool, hallway: £310.00\n"
     "- Laptop (water damage): £689.99\n"
     "Witness: Frank Dellacroix, neighbour, 29 Tennyson Crescent\n"
     "Declaration: I confirm the above is true and complete.\n"
     "Signed: D. Pickersgill-Grewal",
     {"Delphina Pickersgill-Grewal", "Jerome Akinwande", "Frank Dellacroix", "D. Pickersgill-Grewal"},
     {"Harrowgate Mutual Insurance", "Leamington Spa", "Lanworth Furniture", "Policyholder", "Telephone", "Witness", "Declaration", "Cause", "Sofa", "Rug", "Laptop", "Postcode"},
     {"- Rug, wool, hallway: £310.00", "- Laptop (water damage): £689.99"},
     {"27 Tennyson Crescent", "29 Tennyson Crescent", "CV32 6QT", "07700 914 382", "d.pickersgillgrewal@mailbox.example"},
     {"HMI-552190-C", "17/02/2025", "2021", "£1,240.00", "£310.00", "£689.99"}},
    {"planning objection letter", "en", 3,
     "Planning Services, Wexcombe District Council\n"
     "Ref: 24/01873/FUL, land behind The Plough, Stoke Marwood\n"
     "\n"
     "Dear Sir or Madam,\n"
     "\n"
     "I write to object to the application for six dwellings on the paddock behind The Plough. I have lived at Lark Cottage for nineteen years. The lane is single track, with no pavement, and the children from Stoke Marwood Primary walk it twice a day. The applicant's transport note (prepared by Fenwick Rowe Associates) counts traffic on a Sunday in August, which tells us nothing.\n"
     "\n"
     "My neighbour, Hope Inchbald, who is 91, relies on the lane being quiet for her mobility scooter. Mr Caspian Threlfall of Yew Tree Farm has also asked me to say that his sheep graze the paddock under a licence that runs until 2027.\n"
     "\n"
     "The Parish Council objected on 9 January, and I support everything in their letter.\n"
     "\n"
     "Yours faithfully,\n"
     "Marguerite Omotosho-Pell\n"
     "Lark Cottage, Church Lane, Stoke Marwood",
     {"Hope Inchbald", "Caspian Threlfall", "Marguerite Omotosho-Pell"},
     {"Planning Services", "Wexcombe District Council", "The Plough", "Stoke Marwood Primary", "Stoke Marwood", "Lark Cottage", "Fenwick Rowe Associates", "Yew Tree Farm", "Parish Council", "Church Lane", "Sunday", "August", "January", "Ref", "Yours faithfully", "Dear Sir or Madam"},
     {},
     {},
     {"24/01873/FUL", "91", "2027"}},
    {"choir rehearsal schedule", "en", 5,
     "St Brigid's Community Choir: rehearsal schedule, spring term\n"
     "All rehearsals Thursdays 19:45 to 21:30 in the Parish Centre, Main Street, Ballyconnell, unless noted.\n"
     "\n"
     "Week 1 (16 Jan): Fauré Requiem, Introit and Kyrie. Sopranos bring pencils!\n"
     "Week 2 (23 Jan): Sectionals. Tenors and basses with Cathal Mac Dubhghaill in the small hall; upper voices with Caoimhe Ní Bhraonáin.\n"
     "Week 3 (30 Jan): NO REHEARSAL, hall booked for the Macra table quiz.\n"
     "Week 4 (6 Feb): Full run. Pie Jesu solo: Grace Kilbride.\n"
     "Week 5 (13 Feb): Dress rehearsal at St Brigid's Church, 19:00 sharp.\n"
     "\n"
     "Concert: Saturday 15 February, 20:00. Tickets €12 from Hanrahan's Pharmacy or from Sadhbh at the door.\n"
     "Subs for the term are €45; pay Cathal or leave it in an envelope with your name on it in the box by the piano.\n"
     "Questions to the secretary, Séamus Ó Fearghail, on 087 552 9163.",
     {"Cathal Mac Dubhghaill", "Caoimhe Ní Bhraonáin", "Grace Kilbride", "Séamus Ó Fearghail", "Sadhbh", "Cathal"},
     {"St Brigid's Community Choir", "St Brigid's Church", "Parish Centre", "Main Street", "Ballyconnell", "Fauré Requiem", "Introit", "Kyrie", "Pie Jesu", "Macra", "Hanrahan's Pharmacy", "Thursdays", "Saturday", "February", "Sopranos", "Tenors", "Concert", "Questions"},
     {"Week 3 (30 Jan): NO REHEARSAL, hall booked for the Macra table quiz.", "Week 5 (13 Feb): Dress rehearsal at St Brigid's Church, 19:00 sharp."},
     {"087 552 9163"},
     {"19:45", "21:30", "20:00", "€12", "€45", "19:00"}},
    {"hospital discharge summary", "en", 5,
     "DISCHARGE SUMMARY, Ward 7B, Royal Ashbourne Infirmary\n"
     "Patient: KACZMARCZYK, Halszka\n"
     "NHS number: 628 194 8211\n"
     "DOB: 03/11/1948\n"
     "Admitted: 02/03/2025 via A&E    Discharged: 09/03/2025\n"
     "Consultant: Dr Obiageli Iwuchukwu-Hart (Care of the Elderly)\n"
     "Diagnosis: community-acquired pneumonia; acute kidney injury, resolved.\n"
     "Summary: Mrs Kaczmarczyk was admitted with a three-day history of cough and confusion. She responded to IV antibiotics and was switched to oral amoxicillin on day 4. Her daughter, Basia Kaczmarczyk-Entwistle, is staying with her for the first week.\n"
     "Medication on discharge: amoxicillin 500 mg three times daily for 3 more days; usual amlodipine 5 mg.\n"
     "Follow-up: GP (Dr Lyle Wintergreen, Parkside Surgery) to check U&Es in 1 week. Chest X-ray in 6 weeks.\n"
     "Completed by: J. Hebblethwaite, FY2",
     {"KACZMARCZYK, Halszka", "Kaczmarczyk", "Obiageli Iwuchukwu-Hart", "Basia Kaczmarczyk-Entwistle", "Lyle Wintergreen", "J. Hebblethwaite"},
     {"DISCHARGE SUMMARY", "Royal Ashbourne Infirmary", "Care of the Elderly", "Parkside Surgery", "Diagnosis", "Summary", "Medication", "Consultant", "Patient", "Chest"},
     {},
     {"628 194 8211"},
     {"7B", "03/11/1948", "02/03/2025", "09/03/2025", "500"}},
    {"solicitor's letter", "en", 5,
     "Pemberton Fairlie LLP, Solicitors\n"
     "4th Floor, Carlisle House, 51 Queen Street, Cardiff CF10 2AT\n"
     "Tel: 029 2058 7731\n"
     "\n"
     "Our ref: EJB/3318/0412\n"
     "\n"
     "Ms Ivy Rowlands\n"
     "Flat 3, 88 Heol Fair, Llandaff, Cardiff CF5 2EE\n"
     "\n"
     "14 April 2025\n"
     "\n"
     "Dear Ms Rowlands,\n"
     "\n"
     "Estate of the late Mr Gethin Rowlands\n"
     "\n"
     "Thank you for your telephone call on Friday. As executor, your brother Rhodri Rowlands has asked us to confirm that the house in Pontcanna will be marketed by Seren Homes from May. The Land Registry search came back clear.\n"
     "\n"
     "We hold £4,200 on account. Our estimated fee for completing the administration is £3,150 plus VAT, as set out in our letter of 2 February. Your share of the residuary estate is one third.\n"
     "\n"
     "If you wish to discuss any of this, please ask for me or for my colleague Wren Abercrombie-Singh.\n"
     "\n"
     "Yours sincerely,\n"
     "\n"
     "Eluned Prosser\n"
     "Associate Solicitor",
     {"Ivy Rowlands", "Gethin Rowlands", "Rhodri Rowlands", "Rowlands", "Wren Abercrombie-Singh", "Eluned Prosser"},
     {"Pemberton Fairlie LLP", "Carlisle House", "Cardiff", "Llandaff", "Pontcanna", "Seren Homes", "Land Registry", "Friday", "May", "April", "February", "Associate Solicitor", "Solicitors", "VAT", "Estate", "Tel"},
     {},
     {"51 Queen Street", "CF10 2AT", "029 2058 7731", "88 Heol Fair", "CF5 2EE"},
     {"EJB/3318/0412", "£4,200", "£3,150", "14 April 2025"}},
    {"landlord e-mail", "en", 4,
     "From: Craig Dunstall <craig@dunstallproperty.example>\n"
     "To: Hanh Tran <hanhtran88@inbox.example>\n"
     "Subject: Re: hot water at Unit 4, 12 Barrine Street\n"
     "\n"
     "Hi Hanh,\n"
     "\n"
     "Sorry for the slow reply, I was up at Noosa with no signal. I've booked Bright Spark Plumbing for Wednesday between 8 and 11. The plumber is a bloke called Heath, he's good, he did the Bundaberg units last year. If you can't be home, Jocelyn next door (Unit 3) has a key and said she's happy to let him in.\n"
     "\n"
     "The rent ledger shows the March payment of $540 came in on the 3rd, so you're all square. Don't worry about the $95 call-out fee, that's on me.\n"
     "\n"
     "Cheers,\n"
     "Craig\n"
     "Dunstall Property Management\n"
     "0412 886 305",
     {"Craig Dunstall", "Hanh Tran", "Hanh", "Craig", "Heath", "Jocelyn"},
     {"Noosa", "Bright Spark Plumbing", "Bundaberg", "Wednesday", "March", "Dunstall Property Management", "Subject", "Cheers", "Sorry"},
     {},
     {"craig@dunstallproperty.example", "hanhtran88@inbox.example", "12 Barrine Street", "0412 886 305"},
     {"$540", "$95", "11"}},
    {"witness statement", "en", 4,
     "WITNESS STATEMENT\n"
     "Name of witness: Somtochukwu Onyekachi Obiorah\n"
     "Occupation: Pharmacist\n"
     "Address: 14 Adeniyi Jones Avenue, Ikeja, Lagos\n"
     "\n"
     "On Saturday 8 June 2024 at about 6.40 pm I was closing my shop, Obiorah Pharmacy, on Allen Avenue. I saw a grey Toyota Corolla reverse into the tricycle belonging to Mr Babatunde Olaleye-Ajayi. The driver, a woman I now know as Titilayo Adesokan, got out and spoke with Mr Olaleye-Ajayi for about five minutes. I heard her say she would pay for the damage. My assistant, Precious Nwankwo, also saw this.\n"
     "\n"
     "I did not see any person injured. The Corolla had a Lagos plate, but I did not note the number.\n"
     "\n"
     "I believe the facts stated in this statement are true.\n"
     "\n"
     "Signed: S. O. Obiorah        Date: 11 June 2024",
     {"Somtochukwu Onyekachi Obiorah", "Babatunde Olaleye-Ajayi", "Olaleye-Ajayi", "Titilayo Adesokan", "Precious Nwankwo", "S. O. Obiorah"},
     {"WITNESS STATEMENT", "Pharmacist", "Obiorah Pharmacy", "Allen Avenue", "Ikeja", "Lagos", "Toyota Corolla", "Corolla", "Saturday", "June", "Occupation", "Signed"},
     {},
     {"14 Adeniyi Jones Avenue"},
     {"6.40", "8 June 2024", "11 June 2024"}},
    {"volunteer sign-up CSV", "en", 6,
     "name,email,phone,shift,role,notes\n"
     "Marisol Quintanilla,marisolq@postbox.example,(503) 555-0148,Sat AM,Registration,bringing folding chairs\n"
     "Dwayne Hollister,,(503) 555-0172,Sat AM,Parking,\n"
     "Joy Nakashima-Reyes,joy.nr@postbox.example,,Sat PM,Face painting,needs a table near the Rose Garden entrance\n"
     "Levi Honeycutt,lhoneycutt@postbox.example,(971) 555-0133,Sun,Teardown,has a truck\n"
     "Sharmila Parthasarathy,,(503) 555-0190,Sun,First aid,CPR certified until 2026\n"
     "Bo Linden,bolinden@postbox.example,,Sat PM,Raffle,Linden Hardware donated 3 prizes",
     {"Marisol Quintanilla", "Dwayne Hollister", "Joy Nakashima-Reyes", "Levi Honeycutt", "Sharmila Parthasarathy", "Bo Linden"},
     {"Registration", "Parking", "Face painting", "Rose Garden", "Teardown", "First aid", "Raffle", "Linden Hardware", "CPR", "Sat", "Sun"},
     {},
     {"marisolq@postbox.example", "joy.nr@postbox.example", "lhoneycutt@postbox.example", "bolinden@postbox.example", "(503) 555-0148", "(503) 555-0172", "(971) 555-0133", "(503) 555-0190"},
     {"2026", "3"}},
    {"Debian changelog", "en", 4,
     "fenwick-tools (2.4.1-1) unstable; urgency=medium\n"
     "\n"
     "  * New upstream release.\n"
     "  * Drop patch 0003-fix-ftbfs-gcc14, applied upstream.\n"
     "  * Bump Standards-Version to 4.7.0, no changes needed.\n"
     "  * Thanks to Imke van der Hoorn for the Dutch translation (Closes: #1071842).\n"
     "\n"
     " -- Radosław Lisowski <radek@lisowski.example>  Mon, 03 Mar 2025 21:14:09 +0100\n"
     "\n"
     "fenwick-tools (2.4.0-2) unstable; urgency=low\n"
     "\n"
     "  * Build-depend on pkgconf instead of pkg-config.\n"
     "  * Fix typo in manpage reported by Ebuka Agbasi-Udeh.\n"
     "\n"
     " -- Radosław Lisowski <radek@lisowski.example>  Sat, 11 Jan 2025 10:02:55 +0100\n"
     "\n"
     "fenwick-tools (2.4.0-1) experimental; urgency=medium\n"
     "\n"
     "  * Team upload.\n"
     "  * Initial packaging of the 2.4 series.\n"
     "\n"
     " -- Meinir Gold-Whitaker <meinir@debian.example>  Tue, 17 Dec 2024 08:30:00 +0000",
     {"Imke van der Hoorn", "Radosław Lisowski", "Ebuka Agbasi-Udeh", "Meinir Gold-Whitaker"},
     {"fenwick-tools", "Standards-Version", "Dutch", "Closes", "Mon", "Sat", "Tue", "Mar", "Jan", "Dec", "Team", "Initial"},
     {"* New upstream release.", "* Team upload.", "* Bump Standards-Version to 4.7.0, no changes needed."},
     {"radek@lisowski.example", "meinir@debian.example"},
     {"#1071842", "4.7.0", "21:14:09", "10:02:55", "08:30:00", "2.4.1-1"}},
    {"AUTHORS file", "en", 7,
     "# AUTHORS of Kettleworth, a small static site generator\n"
     "# Listed in order of first contribution. Send corrections to the list.\n"
     "\n"
     "Primary authors:\n"
     "    Hollis Thistlewood <hollis@kettleworth.example>\n"
     "    Ibukun Adeleke <ibukun.adeleke@mailbox.example>\n"
     "\n"
     "Contributors:\n"
     "    Gurpreet Dhaliwal (RSS feed, the dark theme)\n"
     "    Thijs ter Horst (Dutch docs, Windows installer)\n"
     "    Clementine Banks (image resizing)\n"
     "    Nam Jae-won (Korean translation)\n"
     "    Réka Balogh (Hungarian translation, date formats)\n"
     "\n"
     "Thanks also to Greenhalgh & Daughters Print Shop in Hebden Bridge for hosting the first\n"
     "sprint, and to the Leeds Python user group.",
     {"Hollis Thistlewood", "Ibukun Adeleke", "Gurpreet Dhaliwal", "Thijs ter Horst", "Clementine Banks", "Nam Jae-won", "Réka Balogh"},
     {"AUTHORS", "Kettleworth", "RSS", "Dutch", "Windows", "Korean", "Hungarian", "Greenhalgh & Daughters Print Shop", "Hebden Bridge", "Leeds", "Python", "Primary", "Contributors", "Thanks"},
     {},
     {"hollis@kettleworth.example", "ibukun.adeleke@mailbox.example"},
     {}},
    {"RIS bibliography export", "en", 4,
     "TY  - JOUR\n"
     "AU  - Szilágyi, Boglárka\n"
     "AU  - Mahadevan, Ritwik K\n"
     "AU  - Church, Henrietta\n"
     "TI  - Soil moisture under hedgerows in the Welsh Marches\n"
     "JO  - Journal of Upland Ecology\n"
     "PY  - 2019\n"
     "VL  - 14\n"
     "SP  - 211\n"
     "EP  - 229\n"
     "KW  - hedgerows\n"
     "KW  - soil moisture\n"
     "ER  - \n"
     "TY  - BOOK\n"
     "AU  - Nankervis, Polly\n"
     "TI  - The Cornish Pilchard Trade, 1750 to 1900\n"
     "PB  - Cheverton Press\n"
     "CY  - Truro\n"
     "PY  - 2008\n"
     "SN  - 978-0-9551234-7-3\n"
     "N1  - Borrowed from Truro Library, due back 3 June.\n"
     "ER  - ",
     {"Szilágyi, Boglárka", "Mahadevan, Ritwik K", "Church, Henrietta", "Nankervis, Polly"},
     {"Welsh Marches", "Journal of Upland Ecology", "The Cornish Pilchard Trade", "Cheverton Press", "Truro Library", "Truro", "JOUR", "BOOK", "June"},
     {},
     {},
     {"2019", "14", "211", "229", "2008", "1750", "1900", "978-0-9551234-7-3"}},
    {"CITATION.cff", "en", 4,
     "cff-version: 1.2.0\n"
     "message: \"If you use this software, please cite it as below.\"\n"
     "title: \"tidewatch: filling gaps in tide gauge records\"\n"
     "version: 0.9.3\n"
     "date-released: 2024-10-02\n"
     "authors:\n"
     "  - family-names: \"Ó Ceallaigh\"\n"
     "    given-names: \"Eimear\"\n"
     "    affiliation: \"University of Galway\"\n"
     "  - family-names: \"Van den Broek\"\n"
     "    given-names: \"Maarten\"\n"
     "    affiliation: \"Deltares\"\n"
     "  - family-names: \"Thekkedath\"\n"
     "    given-names: \"Anuradha\"\n"
     "    affiliation: \"Indian Institute of Science, Bengaluru\"\n"
     "  - family-names: \"Marshall\"\n"
     "    given-names: \"Tabitha\"\n"
     "    affiliation: \"National Oceanography Centre\"\n"
     "keywords:\n"
     "  - tides\n"
     "  - \"Irish Sea\"\n"
     "  - sea level\n"
     "license: MIT",
     {"Ó Ceallaigh", "Eimear", "Van den Broek", "Maarten", "Thekkedath", "Anuradha", "Marshall", "Tabitha"},
     {"University of Galway", "Deltares", "Indian Institute of Science", "Bengaluru", "National Oceanography Centre", "Irish Sea", "MIT", "tidewatch"},
     {},
     {},
     {"1.2.0", "0.9.3", "2024-10-02"}},
    {"package.json contributors", "en", 5,
     "{\n"
     "  \"name\": \"hedgehog-map\",\n"
     "  \"version\": \"3.1.0\",\n"
     "  \"description\": \"Map of hedgehog sightings for Wildlife Trust volunteers in Sussex\",\n"
     "  \"author\": \"Nerys Pritchard <nerys@hogwatch.example>\",\n"
     "  \"contributors\": [\n"
     "    \"Bence Fekete <bfekete@postbox.example>\",\n"
     "    { \"name\": \"Swantje Overbeck\", \"email\": \"swantje.o@mailbox.example\" },\n"
     "    { \"name\": \"Hoi Yin Mak\" },\n"
     "    { \"name\": \"Sunny Starling\", \"url\": \"https://hogwatch.example/team\" }\n"
     "  ],\n"
     "  \"license\": \"ISC\",\n"
     "  \"dependencies\": {\n"
     "    \"leaflet\": \"^1.9.4\"\n"
     "  },\n"
     "  \"scripts\": {\n"
     "    \"build\": \"vite build\",\n"
     "    \"test\": \"vitest run\"\n"
     "  }\n"
     "}",
     {"Nerys Pritchard", "Bence Fekete", "Swantje Overbeck", "Hoi Yin Mak", "Sunny Starling"},
     {"hedgehog-map", "Wildlife Trust", "Sussex", "Map", "ISC", "leaflet", "vite", "vitest"},
     {},
     {"nerys@hogwatch.example", "bfekete@postbox.example", "swantje.o@mailbox.example"},
     {"3.1.0", "1.9.4"}},
    {"WhatsApp export", "en", 6,
     "[12/05/2024, 07:14:22] Chidinma Anyanwu: Good morning family. Who is coming to Uncle Chinonso's 60th on Saturday?\n"
     "[12/05/2024, 07:16:03] Kelechi: I'm coming with Amaka and the kids. We'll leave Enugu by 6am\n"
     "[12/05/2024, 07:16:40] Ozioma Anyanwu-Bello: Mummy said the party is now at the Golden Tulip Hotel in Awka, not the house\n"
     "[12/05/2024, 07:18:11] Chidinma Anyanwu: Ozi please confirm the time\n"
     "[12/05/2024, 07:20:57] Ozioma Anyanwu-Bello: 2pm. Call Uchenna on 0803 417 2290 if you get lost\n"
     "[12/05/2024, 07:21:30] Kelechi: Who is bringing small chops? Mama Joy Kitchen said ₦85,000 for 100 guests\n"
     "[12/05/2024, 07:22:02] Chidinma Anyanwu: <Media omitted>\n"
     "[12/05/2024, 07:25:45] Uchenna: Let me pay half. Amaka abeg send me their account number\n"
     "[12/05/2024, 07:31:10] Amaka: Sent. God bless you",
     {"Chidinma Anyanwu", "Chinonso", "Kelechi", "Amaka", "Ozioma Anyanwu-Bello", "Ozi", "Uchenna"},
     {"Good morning", "Saturday", "Enugu", "Golden Tulip Hotel", "Awka", "Mama Joy Kitchen", "Media omitted", "God", "Mummy", "Uncle"},
     {},
     {"0803 417 2290"},
     {"₦85,000", "100", "07:14:22", "07:31:10"}},
    {"Slack JSON export", "en", 4,
     "[\n"
     "  {\"type\": \"message\", \"user\": \"U05KTR2M1\", \"user_profile\": {\"real_name\": \"Farzana Haque\", \"display_name\": \"farzana\"}, \"text\": \"morning all, the Kestrel Logistics van is booked for Thursday\", \"ts\": \"1717410022.331209\"},\n"
     "  {\"type\": \"message\", \"user\": \"U05KTR9X4\", \"user_profile\": {\"real_name\": \"Malte Wendt\", \"display_name\": \"malte.wendt\"}, \"text\": \"great. did Hollis sign off the quote? it was £1,180\", \"ts\": \"1717410140.002100\"},\n"
     "  {\"type\": \"message\", \"user\": \"U05KTR2M1\", \"user_profile\": {\"real_name\": \"Farzana Haque\", \"display_name\": \"farzana\"}, \"text\": \"yes, Hollis Pennycook signed it on friday. @malte.wendt can you tell Park at reception to expect them at 8\", \"ts\": \"1717410301.118400\"},\n"
     "  {\"type\": \"message\", \"user\": \"U05LMN0P7\", \"user_profile\": {\"real_name\": \"Park Mi-kyung\", \"display_name\": \"mikyung\"}, \"text\": \"noted, I'll put it on the Loading Bay board\", \"ts\": \"1717410655.900011\"}\n"
     "]",
     {"Farzana Haque", "farzana", "Malte Wendt", "malte.wendt", "Hollis Pennycook", "Hollis", "Park Mi-kyung", "Park", "mikyung"},
     {"Kestrel Logistics", "Thursday", "Loading Bay"},
     {},
     {},
     {"£1,180", "1717410022.331209"}},
    {"Matrix room log", "en", 5,
     "[2025-01-19 21:02] @hebe.okonogi:matrix.example: anyone else going to the Dundee repair café on Saturday?\n"
     "[2025-01-19 21:03] @torquil:matrix.example: yes, I'm bringing the Roberts radio that Heledd gave up on\n"
     "[2025-01-19 21:05] @heledd.dromgoole:matrix.example: it hums!! it's not my fault\n"
     "[2025-01-19 21:05] @hebe.okonogi:matrix.example: haha. Torquil, Grant Hinchliffe said he'll be on soldering from 10 to 1\n"
     "[2025-01-19 21:07] @torquil:matrix.example: brilliant. is the café still at the Steeple Church hall or did it move to the Wellgate Centre?\n"
     "[2025-01-19 21:09] @iolo.farrant:matrix.example: Wellgate now, unit 14, next to Greggs\n"
     "[2025-01-19 21:10] @hebe.okonogi:matrix.example: thanks Iolo. bring a lamp if you have one, the lighting is grim",
     {"hebe.okonogi", "torquil", "Torquil", "Heledd", "heledd.dromgoole", "Grant Hinchliffe", "iolo.farrant", "Iolo"},
     {"Dundee", "Saturday", "Roberts", "Steeple Church", "Wellgate Centre", "Wellgate", "Greggs"},
     {},
     {},
     {"21:02", "21:10", "14"}},
    {"exam seating plan", "en", 8,
     "Sri Venkateswara Higher Secondary School, Tirupati\n"
     "Half-yearly Examination, Class XII Science, Hall 3 (Ground floor, Kalam Block)\n"
     "Date: 23/09/2024   Paper: Physics   Time: 09:30 to 12:30\n"
     "Invigilators: Mrs. Lakshmipriya Raghavendra, Mr. Tanmay Joglekar\n"
     "\n"
     "Roll No | Name | Row-Seat\n"
     "12041 | ANURADHA K. | A-1\n"
     "12042 | BHATTACHARYA Arnab | A-2\n"
     "12043 | Devika Menon | A-3\n"
     "12044 | Hegde, Shailaja | A-4\n"
     "12045 | Mohammed Zubair | B-1\n"
     "12046 | Sohini Sengupta | B-2\n"
     "\n"
     "Candidates must bring their hall tickets. Calculators: Casio fx-82 only. Mobile phones to be left with the office.",
     {"Lakshmipriya Raghavendra", "Tanmay Joglekar", "ANURADHA K", "BHATTACHARYA Arnab", "Devika Menon", "Hegde, Shailaja", "Mohammed Zubair", "Sohini Sengupta"},
     {"Sri Venkateswara Higher Secondary School", "Tirupati", "Half-yearly Examination", "Class XII Science", "Kalam Block", "Physics", "Casio", "Candidates", "Calculators", "Invigilators"},
     {},
     {},
     {"23/09/2024", "09:30", "12:30", "12041", "12046"}},
    {"kennel booking", "en", 3,
     "Paws Inn Boarding Kennels, Toowoomba QLD\n"
     "Booking confirmation PB-20931\n"
     "\n"
     "Owner: Brodie McKellar\n"
     "Mobile: 0438 271 905\n"
     "Dog: Biscuit (kelpie cross, 6 yrs, desexed)\n"
     "Check-in: Fri 20 Dec 2024, 8:00 to 10:00 am\n"
     "Check-out: Sun 5 Jan 2025, 3:00 to 5:00 pm\n"
     "Nights: 16 at $48 = $768 (deposit $150 paid by card)\n"
     "\n"
     "Feeding: 2 cups Black Hawk kibble morning and night, no chicken.\n"
     "Vet: Dr Harriet Ouyang, Drayton Road Vet Clinic\n"
     "Emergency contact while away: neighbour Kerrie Pattinson (has a spare lead).\n"
     "Notes: Biscuit gets anxious in storms. Brodie will drop off his own bed and the blue Kong.",
     {"Brodie McKellar", "Brodie", "Harriet Ouyang", "Kerrie Pattinson"},
     {"Paws Inn Boarding Kennels", "Toowoomba", "QLD", "Black Hawk", "Drayton Road Vet Clinic", "Kong", "Biscuit", "Fri", "Sun", "Dec", "Jan"},
     {},
     {"0438 271 905"},
     {"PB-20931", "$48", "$768", "$150", "16"}},
    {"garage job card", "en", 3,
     "JOB CARD 7731        Marsh & Sons Motors, Tannery Yard, Kendal\n"
     "Customer: Mr Ossian Heseltine        Tel: 01539 726 418\n"
     "Vehicle: Skoda Octavia Estate        Mileage: 84,210\n"
     "Booked in: 14/11/2024 08:15\n"
     "Work requested: MOT; rear brake pads; knocking from nearside front.\n"
     "Technician: Kev (K. Szabó)\n"
     "Findings: nearside front drop link worn; pads at 2mm.\n"
     "Parts: rear pads £46.80; drop link £22.15\n"
     "Labour: 2.5 hrs at £68 = £170.00\n"
     "MOT fee: £54.85\n"
     "Total inc VAT: £293.80\n"
     "Advisories: front tyres at 3mm, replace soon.\n"
     "Customer authorised extra work by phone at 10:42 (spoke to Mrs Heseltine, Marnie).\n"
     "Card paid on collection.",
     {"Ossian Heseltine", "Heseltine", "Kev", "K. Szabó", "Marnie"},
     {"JOB CARD", "Marsh & Sons Motors", "Tannery Yard", "Kendal", "Skoda Octavia Estate", "MOT", "VAT", "Advisories", "Card paid", "Findings", "Technician"},
     {},
     {"01539 726 418"},
     {"7731", "84,210", "14/11/2024", "£46.80", "£22.15", "£170.00", "£54.85", "£293.80", "10:42"}},
    {"charity trustee report", "en", 6,
     "Friends of Marlpit Library: Trustees' Annual Report for the year ended 31 March 2025\n"
     "Registered charity no. 1187442\n"
     "\n"
     "The charity exists to support Marlpit Library on Wellington Road and to run its children's reading events. The trustees during the year were Rosalind Ackroyd (chair), Yaw Ofori-Atta, Matilda Crompton (treasurer), Harshvardhan Gokhale, and Drusilla Moss-Ormerod, who joined in September.\n"
     "\n"
     "Income for the year was £8,412, of which £3,050 came from the Summer Reading Challenge, sponsored again by Crompton's Bakery. Spending came to £6,975, mainly on books for the Bookstart corner and a new hearing loop for the meeting room. Reserves stand at £4,120, which the trustees judge to be enough for one year of events.\n"
     "\n"
     "The trustees thank the volunteers, especially Wilf Entwistle, who retired in December after eleven years of sorting the book sale, and the staff of Lancashire County Council's library service.\n"
     "\n"
     "Approved by the trustees on 12 June 2025 and signed on their behalf by Rosalind Ackroyd, Chair.",
     {"Rosalind Ackroyd", "Yaw Ofori-Atta", "Matilda Crompton", "Harshvardhan Gokhale", "Drusilla Moss-Ormerod", "Wilf Entwistle"},
     {"Friends of Marlpit Library", "Marlpit Library", "Wellington Road", "Summer Reading Challenge", "Crompton's Bakery", "Bookstart", "Lancashire County Council", "March", "September", "December", "June", "Annual Report", "Reserves", "Income", "Chair"},
     {},
     {},
     {"1187442", "£8,412", "£3,050", "£6,975", "£4,120", "31 March 2025", "12 June 2025"}},
    {"wedding speech", "en", 7,
     "Good evening everyone. For those who don't know me, I'm Kabir, Ketaki's older brother, and I've been told I have four minutes, so Nani, please start the timer.\n"
     "\n"
     "When Ketaki first brought Ruaridh Fairbairn home to Leicester, my mother cooked eleven dishes. Ruaridh ate all of them, asked for the recipe for the dhokla, and I knew then that my sister had found someone serious.\n"
     "\n"
     "Ruaridh, welcome to the family. You now have to come to every Diwali at Auntie Pushpa's in Oadby, you have to learn the difference between a Gujarati wedding and a Scottish one (ours is louder), and you have to support Leicester City, I'm sorry, that's the rule.\n"
     "\n"
     "I also want to thank Ruaridh's parents, Ewart and Morag Fairbairn, who drove down from Inverness on Thursday, and the best man, Rory, for not losing the rings.\n"
     "\n"
     "Please raise your glasses: to Ketaki and Ruaridh!",
     {"Ruaridh Fairbairn", "Morag Fairbairn", "Ruaridh", "Kabir", "Ketaki", "Pushpa", "Ewart", "Rory"},
     {"Good evening", "Leicester City", "Leicester", "Diwali", "Oadby", "Gujarati", "Scottish", "Inverness", "Thursday", "Nani", "Auntie"},
     {},
     {},
     {}},
    {"retirement card messages", "en", 8,
     "Happy retirement, Bernadette!\n"
     "\n"
     "Bernie, 31 years at the Holloway Road branch and you never once lost a key. The office won't be the same without your biscuit tin. Enjoy the Algarve! Love, Tansy x\n"
     "\n"
     "To Bernadette, thank you for training me back in 2009 when I didn't know a debit from a credit. All the best, Femi Okunowo\n"
     "\n"
     "Don't be a stranger, you're still coming to the Christmas do at the Crown & Anchor. Cheers, Big Steve & Little Steve\n"
     "\n"
     "Mrs Quill, you were the first person who was kind to me on my first day. I'll miss our Friday chats. Crispin (Lettings)\n"
     "\n"
     "All the very best from everyone at Ashby Lettings, you'll be missed more than you know. Kirsty Ffrench, Branch Manager\n"
     "\n"
     "Enjoy the garden and the grandchildren! Xiuying Fong\n"
     "\n"
     "PS the leaving collection raised £240, the voucher is for Hillier Garden Centre.",
     {"Bernadette", "Bernie", "Tansy", "Femi Okunowo", "Steve", "Quill", "Crispin", "Kirsty Ffrench", "Xiuying Fong"},
     {"Holloway Road", "Algarve", "Christmas", "Crown & Anchor", "Friday", "Ashby Lettings", "Lettings", "Branch Manager", "Hillier Garden Centre", "Happy retirement", "Cheers", "Love", "Big", "Little"},
     {},
     {},
     {"31", "2009", "£240"}},
    {"jury summons", "en", 3,
     "SUPERIOR COURT OF CALIFORNIA, COUNTY OF SONOMA\n"
     "JUROR SUMMONS    Juror ID: 448102377\n"
     "\n"
     "DELGADO-WHITMORE, ROSARIO\n"
     "1184 Brookhaven Lane\n"
     "Santa Rosa, CA 95404\n"
     "\n"
     "You are summoned to appear for jury service on Monday, March 10, 2025 at 8:00 AM at the Hall of Justice, 600 Administration Drive, Room 107J, Santa Rosa.\n"
     "\n"
     "Before your date, complete the juror questionnaire online or return the form below.\n"
     "Name: Rosario Delgado-Whitmore\n"
     "Social Security Number: 529-41-7736\n"
     "Occupation: dental hygienist\n"
     "Employer: Redwood Smiles Dental Group\n"
     "\n"
     "If you cannot serve, you may ask once to postpone. Contact the Jury Office, attention Jury Commissioner Alden Prewitt, at (707) 555-0116, Monday to Friday 8:30 to 4:30.\n"
     "\n"
     "[handwritten on the back] ask Marcy to cover my Thursday shift at Redwood Smiles",
     {"DELGADO-WHITMORE, ROSARIO", "Rosario Delgado-Whitmore", "Alden Prewitt", "Marcy"},
     {"SUPERIOR COURT OF CALIFORNIA", "COUNTY OF SONOMA", "JUROR SUMMONS", "Santa Rosa", "Hall of Justice", "Redwood Smiles Dental Group", "Redwood Smiles", "Jury Office", "Jury Commissioner", "Monday", "Friday", "Thursday", "March", "Occupation", "Employer"},
     {},
     {"1184 Brookhaven Lane", "600 Administration Drive", "529-41-7736", "(707) 555-0116"},
     {"448102377", "107J", "8:00", "8:30", "4:30", "2025"}},
    {"wine club order", "en", 4,
     "ORDER FORM: Vale of Usk Wine Club, spring case\n"
     "Member: Dr Yetunde Hargreaves-Lamb    Member no. VU-3381\n"
     "Deliver to: 6 Orchard Close, Monmouth NP25 3DL\n"
     "\n"
     "Case: Mixed Reds (12 bottles)                 £139.00\n"
     "Add: 2 x Sparkling Pinot Rosé at £18.50 each    £37.00\n"
     "Delivery: free on orders over £100\n"
     "Total:                                        £176.00\n"
     "\n"
     "Pay by card: 4937 8657 9754 3234   expiry 09/27\n"
     "\n"
     "Gift message for the Rosé: \"Happy 40th Jools, love from Tam and the girls\"\n"
     "\n"
     "Tasting evening: Friday 21 March, 7pm, at The Beaufort Arms, Raglan. Two places please, for me and my husband Piers.\n"
     "\n"
     "Signed: Y. Hargreaves-Lamb",
     {"Yetunde Hargreaves-Lamb", "Y. Hargreaves-Lamb", "Jools", "Tam", "Piers"},
     {"ORDER FORM", "Vale of Usk Wine Club", "Monmouth", "Mixed Reds", "Sparkling Pinot Rosé", "Rosé", "The Beaufort Arms", "Raglan", "Friday", "March", "Delivery", "Total"},
     {},
     {"6 Orchard Close", "NP25 3DL", "4937 8657 9754 3234"},
     {"VU-3381", "12", "£139.00", "£18.50", "£37.00", "£100", "£176.00"}},
    {"driving lesson log", "en", 3,
     "DRIVING LESSON LOG, Essential Driver Training (EDT)\n"
     "Learner: Aoibheann Cuinneagáin    Permit no. on file\n"
     "Approved Driving Instructor: Fachtna Ó Dálaigh, ADI 4412\n"
     "\n"
     "Lesson | Date | Topic | Mins | Notes\n"
     "1 | 03/02/2025 | Car controls, moving off | 60 | Stalls on the hill at Knocknacarra\n"
     "2 | 10/02/2025 | Junctions and roundabouts | 60 | Mirror checks need work\n"
     "3 | 17/02/2025 | Reversing around a corner | 45 | Much better, steady speed\n"
     "4 | 24/02/2025 | Driving on the N6 | 60 | Good lane discipline, nervous at merging\n"
     "\n"
     "Sponsor for practice between lessons: Mairéad Ní Chathasaigh (mam)\n"
     "Next lesson: Monday 3 March, 16:00, pick-up at Salthill Promenade.\n"
     "Instructor's note: Aoibheann is ready to start booking a test date with the RSA.",
     {"Aoibheann Cuinneagáin", "Aoibheann", "Fachtna Ó Dálaigh", "Mairéad Ní Chathasaigh"},
     {"DRIVING LESSON LOG", "Essential Driver Training", "EDT", "Approved Driving Instructor", "Knocknacarra", "Salthill Promenade", "RSA", "Monday", "March", "Junctions", "Reversing", "Lesson"},
     {"1 | 03/02/2025 | Car controls, moving off | 60 | Stalls on the hill at Knocknacarra", "3 | 17/02/2025 | Reversing around a corner | 45 | Much better, steady speed", "4 | 24/02/2025 | Driving on the N6 | 60 | Good lane discipline, nervous at merging"},
     {},
     {"4412", "03/02/2025", "10/02/2025", "16:00"}},
    {"cleaner's rota notes", "en", 4,
     "Notes for the Kessler-Tsai house (leave on the fridge)\n"
     "\n"
     "Mon: Joy does the kitchen and bathrooms, I do the floors and laundry. Joy's key is the green one.\n"
     "Thu: just me. Windows every second week (next one 13 Feb).\n"
     "\n"
     "Things to remember:\n"
     "- The boys' rooms only if the floor is clear (Marijke says that's the rule, don't pick up the Lego!)\n"
     "- Ironing: Mr Kessler's work shirts only, on hangers in the study.\n"
     "- Never use Jif on the stone benchtop, use the Method spray from under the sink.\n"
     "- Bins go out Wednesday night, yellow lid every fortnight.\n"
     "\n"
     "Pay: $35 an hour, 4 hours Mon, 3 hours Thu. Marijke transfers on Fridays.\n"
     "Holidays: I'm away 28 March to 7 April (Easter at my sister's in Mildura). Joy can cover the Monday only.\n"
     "\n"
     "Danijela",
     {"Kessler-Tsai", "Kessler", "Joy", "Marijke", "Danijela"},
     {"Lego", "Jif", "Method", "Easter", "Mildura", "Wednesday", "Monday", "Fridays", "March", "April", "Feb", "Mon", "Thu", "Ironing", "Bins", "Holidays", "Pay", "Windows"},
     {"- Never use Jif on the stone benchtop, use the Method spray from under the sink.", "- Bins go out Wednesday night, yellow lid every fortnight."},
     {},
     {"$35", "13", "28", "7"}},
    {"care home visit log", "en", 6,
     "Rowan Lodge Care Home: visitor log, Bluebell Wing\n"
     "\n"
     "Date | In | Out | Visitor | Resident | Relationship | Initials\n"
     "04/03/2025 | 14:05 | 15:30 | Eirlys Trevorrow | Mr Emrys Trevorrow (Rm 12) | daughter | ET\n"
     "04/03/2025 | 16:10 | 16:45 | Fr Benedict Okunowo | Mr Emrys Trevorrow (Rm 12) | parish priest | BO\n"
     "05/03/2025 | 10:20 | 11:00 | Gráinne Holt | Mrs Piroska Lakatos (Rm 7) | friend from church | GH\n"
     "05/03/2025 | 13:00 | 14:40 | Zsolt Lakatos | Mrs Lakatos (Rm 7) | son | ZL\n"
     "\n"
     "Staff notes: Emrys ate a full lunch after his daughter's visit. Mrs Lakatos asked again for the Hungarian radio station; Zsolt will bring a DAB radio from Argos on Sunday. Visiting hours stay 10:00 to 20:00; please sign out at reception.",
     {"Eirlys Trevorrow", "Emrys Trevorrow", "Emrys", "Benedict Okunowo", "Gráinne Holt", "Piroska Lakatos", "Zsolt Lakatos", "Lakatos", "Zsolt", "ET", "BO", "GH", "ZL"},
     {"Rowan Lodge Care Home", "Bluebell Wing", "Hungarian", "DAB", "Argos", "Sunday", "Resident", "Visitor", "Relationship", "Staff"},
     {},
     {},
     {"04/03/2025", "14:05", "15:30", "12", "10:00", "20:00"}},
    {"band setlist e-mail", "en", 5,
     "From: Wade Ybarra <wade@ybarramusic.example>\n"
     "To: band list\n"
     "Subject: setlist for Saturday at the Blue Heron\n"
     "\n"
     "Y'all,\n"
     "\n"
     "Here's what I'm thinking for the Blue Heron. We go on at 9:15, 70 minutes, no encore unless they ask twice.\n"
     "\n"
     "1. Ring of Fire (Johnny Cash cover)\n"
     "2. Cottonwood\n"
     "3. Back Road Home\n"
     "4. Jolene (slow version)\n"
     "5. Gulf Coast Highway\n"
     "\n"
     "Cassidy, can you take the harmony on Cottonwood? Tavon, bring the spare bass, last time the Fender cut out in the second song.\n"
     "\n"
     "Load in at 7:30 through the alley off Pecan Street. Parking is in the First Baptist lot, Deacon Merriweather said it's fine as long as we're gone by midnight.\n"
     "\n"
     "Wade\n"
     "\n"
     "> On Tue, Cassidy Treviño wrote:\n"
     "> Sounds good. Can we swap Jolene and Back Road Home? My voice needs warming up. Also my cousin Lupe wants 2 on the door list.",
     {"Wade Ybarra", "Wade", "Cassidy Treviño", "Cassidy", "Tavon", "Merriweather", "Lupe"},
     {"Blue Heron", "Ring of Fire", "Johnny Cash", "Cottonwood", "Back Road Home", "Jolene", "Gulf Coast Highway", "Fender", "Pecan Street", "First Baptist", "Saturday", "Tue", "Subject"},
     {"1. Ring of Fire (Johnny Cash cover)", "2. Cottonwood", "3. Back Road Home", "5. Gulf Coast Highway"},
     {"wade@ybarramusic.example"},
     {"9:15", "70", "7:30"}},
    {"school governors' minutes", "en", 6,
     "Brindle Heath Primary School: Full Governing Body\n"
     "Minutes of the meeting of 26 November 2024, 6pm, in the school library\n"
     "\n"
     "Present: Gwenllian Agbaje-Birch (Chair), Mr Jaswinder Sandhu (Headteacher), Revd Tegid Kettle, Dr Quynh Dao, Anthea Wilberforce-Lowe\n"
     "In attendance: Marian Sutcliffe (Clerk)\n"
     "\n"
     "1. Apologies: none.\n"
     "2. Declarations of interest: none.\n"
     "3. Minutes of 24 September agreed as a true record.\n"
     "4. Head's report: Mr Sandhu reported the roll at 212 and attendance at 95.1%. Two teaching assistants start in January.\n"
     "5. Finance: Dr Dao presented the budget. The forecast deficit is £14,600; the Chair asked for a recovery plan by the spring meeting.\n"
     "6. Safeguarding: all staff completed refresher training on 4 November.\n"
     "7. AOB: the Christmas fair is on Saturday 7 December.\n"
     "\n"
     "The meeting closed at 7.50pm. Signed as a true record: Gwenllian Agbaje-Birch.",
     {"Gwenllian Agbaje-Birch", "Jaswinder Sandhu", "Sandhu", "Tegid Kettle", "Quynh Dao", "Dao", "Anthea Wilberforce-Lowe", "Marian Sutcliffe"},
     {"Brindle Heath Primary School", "Full Governing Body", "Headteacher", "Clerk", "Chair", "Christmas", "Saturday", "November", "September", "January", "December", "Finance", "Safeguarding", "AOB", "Present"},
     {"1. Apologies: none.", "2. Declarations of interest: none.", "3. Minutes of 24 September agreed as a true record.", "6. Safeguarding: all staff completed refresher training on 4 November.", "7. AOB: the Christmas fair is on Saturday 7 December."},
     {},
     {"212", "95.1%", "£14,600", "7.50pm", "26 November 2024"}},
    {"Nebenkostenabrechnung", "de", 2,
     "Hausverwaltung Brockmöller GmbH · Am Sandtorkai 17 · 20457 Hamburg\n"
     "\n"
     "Frau\n"
     "Gesine Wimmer\n"
     "Lindenallee 8\n"
     "22869 Schenefeld\n"
     "\n"
     "Nebenkostenabrechnung 2024, Wohnung 2. OG links\n"
     "\n"
     "Sehr geehrte Frau Wimmer,\n"
     "\n"
     "anbei erhalten Sie die Abrechnung der Betriebskosten für den Zeitraum 01.01.2024 bis 31.12.2024. Ihre Vorauszahlungen betrugen 2.160,00 €, die tatsächlichen Kosten 2.394,72 €. Es ergibt sich eine Nachzahlung von 234,72 €.\n"
     "\n"
     "Bitte überweisen Sie den Betrag bis zum 15.04.2025 auf unser Konto bei der Hamburger Sparkasse, IBAN DE17 7529 1703 4236 6712 76, Verwendungszweck NK24-0817.\n"
     "\n"
     "Die Heizkosten hat die Firma Techem abgelesen; die Einzelheiten finden Sie in der Anlage. Bei Fragen erreichen Sie Herrn Timmermann unter 040 3861 2290.\n"
     "\n"
     "Mit freundlichen Grüßen\n"
     "Detlef Timmermann\n"
     "Hausverwaltung Brockmöller GmbH",
     {"Gesine Wimmer", "Wimmer", "Detlef Timmermann", "Timmermann"},
     {"Hausverwaltung Brockmöller GmbH", "Hamburg", "Schenefeld", "Nebenkostenabrechnung", "Hamburger Sparkasse", "Techem", "Sehr geehrte", "Mit freundlichen Grüßen", "Anlage", "Betriebskosten", "Heizkosten", "Vorauszahlungen", "Nachzahlung", "Verwendungszweck"},
     {},
     {"Am Sandtorkai 17", "Lindenallee 8", "DE17 7529 1703 4236 6712 76", "040 3861 2290"},
     {"2.160,00", "2.394,72", "234,72", "15.04.2025", "NK24-0817", "01.01.2024", "31.12.2024"}},
    {"Elternbrief Kita", "de", 5,
     "Kita Pusteblume, Gruppe Marienkäfer\n"
     "\n"
     "Liebe Eltern,\n"
     "\n"
     "am Freitag, 14. März, machen wir einen Ausflug in den Wildpark Schwarze Berge. Wir treffen uns um 8:30 Uhr an der Kita und sind gegen 14:00 Uhr zurück. Bitte gebt euren Kindern einen Rucksack, eine Trinkflasche und wetterfeste Kleidung mit. Der Eintritt (4,50 € pro Kind) wird aus der Gruppenkasse bezahlt.\n"
     "\n"
     "Wir fahren mit dem Bus der Linie 340. Vielen Dank an Herrn Çelik, der uns als Begleitung unterstützt, und an die Mama von Zeynep, die Muffins für die Pause backt!\n"
     "\n"
     "Kinder mit Allergien: bitte bis Mittwoch bei Almut melden oder eine Mail an marienkaefer@kita-pusteblume.example schreiben.\n"
     "\n"
     "Eure Almut Rautenberg, Birte und Torben Lüdtke",
     {"Çelik", "Zeynep", "Almut Rautenberg", "Almut", "Birte", "Torben Lüdtke"},
     {"Kita Pusteblume", "Marienkäfer", "Wildpark Schwarze Berge", "Freitag", "März", "Mittwoch", "Liebe Eltern", "Rucksack", "Trinkflasche", "Kleidung", "Gruppenkasse", "Eintritt", "Allergien", "Muffins", "Mama"},
     {},
     {"marienkaefer@kita-pusteblume.example"},
     {"8:30", "14:00", "4,50", "340"}},
    {"Protokoll Jahreshauptversammlung", "de", 6,
     "Protokoll der Jahreshauptversammlung des Schützenvereins Eintracht Ostendorf 1888 e.V.\n"
     "am Samstag, 8. Februar 2025, 19:00 Uhr, im Gasthaus Zur Linde\n"
     "\n"
     "Anwesend: 47 Mitglieder. Versammlungsleiter: Hartmut Brüggemann (1. Vorsitzender). Protokoll: Jutta Kamphausen.\n"
     "\n"
     "TOP 1: Begrüßung und Feststellung der Beschlussfähigkeit.\n"
     "TOP 2: Bericht des Vorstands. Der Vorsitzende berichtete vom Schützenfest im Juli und vom neuen Kugelfang am Schießstand.\n"
     "TOP 3: Kassenbericht. Kassenwart Lothar Niehoff nannte einen Kassenstand von 12.418,36 €. Die Kassenprüfer Ortrud Sievers und Arndt Terhorst bestätigten eine ordnungsgemäße Kassenführung.\n"
     "TOP 4: Entlastung des Vorstands: einstimmig.\n"
     "TOP 5: Wahlen. Hartmut Brüggemann wurde als Vorsitzender wiedergewählt (44 Ja, 3 Enthaltungen). Neuer Schießwart ist Burak Yücel.\n"
     "TOP 6: Verschiedenes. Das Königsschießen findet am 21. Juni statt. Frau Sievers bittet um Kuchenspenden.\n"
     "\n"
     "Ende der Versammlung: 21:40 Uhr.\n"
     "gez. Jutta Kamphausen",
     {"Hartmut Brüggemann", "Jutta Kamphausen", "Lothar Niehoff", "Ortrud Sievers", "Sievers", "Arndt Terhorst", "Burak Yücel"},
     {"Schützenvereins Eintracht Ostendorf", "Gasthaus Zur Linde", "Samstag", "Februar", "Juli", "Juni", "Jahreshauptversammlung", "Schützenfest", "Kassenbericht", "Kassenwart", "Königsschießen", "Verschiedenes", "Wahlen", "Vorsitzender"},
     {"TOP 1: Begrüßung und Feststellung der Beschlussfähigkeit.", "TOP 4: Entlastung des Vorstands: einstimmig."},
     {},
     {"1888", "19:00", "47", "12.418,36", "44", "21:40"}},
    {"Arbeitszeugnis", "de", 3,
     "ARBEITSZEUGNIS\n"
     "\n"
     "Frau Dörte Hasselbrink, geboren am 14.06.1989 in Bremerhaven, war vom 01.04.2019 bis zum 31.03.2025 in unserem Unternehmen als Sachbearbeiterin in der Buchhaltung tätig.\n"
     "\n"
     "Die Vogelsang Logistik GmbH ist ein mittelständisches Speditionsunternehmen mit rund 140 Mitarbeitern und Standorten in Bremen und Oldenburg.\n"
     "\n"
     "Zu den Aufgaben von Frau Hasselbrink gehörten die Kreditorenbuchhaltung, der Zahlungsverkehr und die Vorbereitung der Monatsabschlüsse in DATEV. Sie arbeitete stets sorgfältig, zuverlässig und sehr selbstständig. Besonders hervorzuheben ist die Einarbeitung unserer Auszubildenden Emine Aydın, die sie mit großer Geduld betreute.\n"
     "\n"
     "Ihr Verhalten gegenüber Vorgesetzten, Kollegen und Kunden war stets einwandfrei.\n"
     "\n"
     "Frau Hasselbrink verlässt uns auf eigenen Wunsch. Wir bedauern ihr Ausscheiden sehr, danken ihr für die stets sehr gute Zusammenarbeit und wünschen ihr für ihre berufliche und private Zukunft alles Gute.\n"
     "\n"
     "Bremen, 31.03.2025\n"
     "\n"
     "Vogelsang Logistik GmbH\n"
     "i. A. Eckhard Wessling, Leiter Personal",
     {"Dörte Hasselbrink", "Hasselbrink", "Emine Aydın", "Eckhard Wessling"},
     {"ARBEITSZEUGNIS", "Vogelsang Logistik GmbH", "Bremerhaven", "Bremen", "Oldenburg", "DATEV", "Buchhaltung", "Sachbearbeiterin", "Kreditorenbuchhaltung", "Zahlungsverkehr", "Auszubildenden", "Leiter Personal"},
     {},
     {},
     {"14.06.1989", "01.04.2019", "31.03.2025", "140"}},
    {"Krankmeldung E-Mail", "de", 4,
     "Von: Volker Obermeier <v.obermeier@mailbox.example>\n"
     "An: personal@pfisterer-maschinenbau.example\n"
     "Betreff: Krankmeldung\n"
     "\n"
     "Hallo Frau Stöckl,\n"
     "\n"
     "ich bin seit heute krankgeschrieben, voraussichtlich bis einschließlich Freitag, 7. März. Die Arbeitsunfähigkeitsbescheinigung hat meine Hausärztin, Dr. Schwenninger, elektronisch an die AOK übermittelt.\n"
     "\n"
     "Meine Termine diese Woche: Das Lieferantengespräch mit Bosch am Mittwoch kann Gudrun übernehmen, sie hat die Unterlagen. Die Angebote für den Kunden Liebherr liegen im Ordner Q1-2025 auf dem Laufwerk.\n"
     "\n"
     "Für dringende Fragen bin ich unter 0171 4482 906 erreichbar, aber bitte nur im Notfall.\n"
     "\n"
     "Viele Grüße\n"
     "Volker Obermeier\n"
     "Konstruktion, Pfisterer Maschinenbau GmbH, Reutlingen",
     {"Volker Obermeier", "Stöckl", "Schwenninger", "Gudrun"},
     {"Pfisterer Maschinenbau GmbH", "Reutlingen", "AOK", "Bosch", "Liebherr", "Freitag", "März", "Mittwoch", "Krankmeldung", "Arbeitsunfähigkeitsbescheinigung", "Hausärztin", "Konstruktion", "Viele Grüße", "Betreff"},
     {},
     {"v.obermeier@mailbox.example", "personal@pfisterer-maschinenbau.example", "0171 4482 906"},
     {"Q1-2025"}},
    {"Kostenvoranschlag Maler", "de", 3,
     "Malerbetrieb Kröger & Sohn, Meisterbetrieb seit 1972\n"
     "\n"
     "Kostenvoranschlag Nr. KV-2025-044\n"
     "für: Familie Jovanović, Im Brühl 23, 72070 Tübingen\n"
     "Datum: 19.02.2025\n"
     "\n"
     "Pos. 1  Wohnzimmer: Wände und Decke spachteln, grundieren, zweimal streichen (Caparol Indeko), 42 m² à 14,50 € = 609,00 €\n"
     "Pos. 2  Flur: Raufaser tapezieren und streichen, 18 m² à 22,00 € = 396,00 €\n"
     "Pos. 3  Heizkörper lackieren, 3 Stück à 65,00 € = 195,00 €\n"
     "\n"
     "Zwischensumme 1.200,00 €\n"
     "MwSt. 19 % 228,00 €\n"
     "Gesamt 1.428,00 €\n"
     "\n"
     "Ausführung voraussichtlich in KW 14 durch unseren Gesellen Levente Tóth. Möbel bitte vorher in die Raummitte rücken. Das Angebot ist 30 Tage gültig.\n"
     "\n"
     "Mit freundlichen Grüßen\n"
     "Meinhard Kröger",
     {"Jovanović", "Levente Tóth", "Meinhard Kröger"},
     {"Malerbetrieb Kröger & Sohn", "Meisterbetrieb", "Kostenvoranschlag", "Tübingen", "Caparol Indeko", "Wohnzimmer", "Flur", "Raufaser", "Heizkörper", "Zwischensumme", "Gesamt", "Familie", "Mit freundlichen Grüßen"},
     {"Pos. 2  Flur: Raufaser tapezieren und streichen, 18 m² à 22,00 € = 396,00 €", "Pos. 3  Heizkörper lackieren, 3 Stück à 65,00 € = 195,00 €"},
     {"Im Brühl 23"},
     {"1972", "KV-2025-044", "19.02.2025", "609,00", "1.200,00", "228,00", "1.428,00", "30"}},
    {"Umzugshelfer-Liste CSV", "de", 5,
     "Name;Telefon;Samstag;Sonntag;Auto;Bemerkung\n"
     "Silke Rademacher;0152 2230 4471;ja;nein;Kombi;bringt Spanngurte mit\n"
     "Gunnar Thiessen;;ja;ja;Transporter von Sixt;holt ihn Freitag ab\n"
     "Ayşe Korkmaz;0176 9912 0385;ja;nein;-;kann die Kinder hüten\n"
     "Torsten Brandes;;nein;ja;-;erst ab 12 Uhr\n"
     "Marko Nikolić;0160 5547 8123;ja;ja;Bulli;hat eine Sackkarre\n"
     "\n"
     "Treffpunkt Samstag um 9 Uhr in der alten Wohnung, Alte Gasse 4, dann zur neuen Wohnung im Mühlweg 11, Frankfurt-Bockenheim.\n"
     "Mittags gibt es Pizza von Da Enzo für alle, abends Bier im Hof!",
     {"Silke Rademacher", "Gunnar Thiessen", "Ayşe Korkmaz", "Torsten Brandes", "Marko Nikolić"},
     {"Sixt", "Bulli", "Kombi", "Transporter", "Frankfurt-Bockenheim", "Da Enzo", "Samstag", "Sonntag", "Freitag", "Treffpunkt", "Pizza", "Bier", "Bemerkung"},
     {},
     {"0152 2230 4471", "0176 9912 0385", "0160 5547 8123", "Alte Gasse 4", "Mühlweg 11"},
     {"12", "9"}},
    {"Protokoll Elternabend", "de", 5,
     "Protokoll Elternabend Klasse 7b, Goethe-Gymnasium Kassel, 17.09.2024\n"
     "\n"
     "Anwesend: Klassenleitung Frau Hollenbach, 19 Eltern\n"
     "Gewählte Elternvertreter: Frau Csilla Fehér (Vorsitz), Herr Reinhold Grundmann (Stellvertreter)\n"
     "\n"
     "1. Klassenfahrt nach Borkum vom 12. bis 16. Mai 2025, Kosten ca. 320 € pro Kind.\n"
     "2. Handyregel: Smartphones bleiben während der Schulzeit in den Spinden.\n"
     "3. Frau Hollenbach bittet um Unterstützung beim Sponsorenlauf am 27.09.\n"
     "4. Die neue Mathematiklehrerin, Frau Dr. Ebert, stellt sich beim nächsten Elternabend vor.\n"
     "5. Der Förderverein sucht noch Helfer für den Weihnachtsbasar.\n"
     "\n"
     "Nächster Elternabend: im Februar, Termin folgt.\n"
     "Protokoll: Enikő Balázs",
     {"Hollenbach", "Csilla Fehér", "Reinhold Grundmann", "Ebert", "Enikő Balázs"},
     {"Goethe-Gymnasium Kassel", "Borkum", "Mai", "Februar", "Elternabend", "Klassenleitung", "Elternvertreter", "Klassenfahrt", "Handyregel", "Smartphones", "Sponsorenlauf", "Förderverein", "Weihnachtsbasar", "Mathematiklehrerin"},
     {"1. Klassenfahrt nach Borkum vom 12. bis 16. Mai 2025, Kosten ca. 320 € pro Kind.", "2. Handyregel: Smartphones bleiben während der Schulzeit in den Spinden.", "5. Der Förderverein sucht noch Helfer für den Weihnachtsbasar."},
     {},
     {"7b", "17.09.2024", "19", "320", "27.09"}},
    {"Treppenhaus-Reinigungsplan", "de", 5,
     "Treppenhausreinigung Haus Kastanienweg, 1. Halbjahr 2025\n"
     "\n"
     "KW | Erdgeschoss | 1. OG | 2. OG\n"
     "10 | Familie Huber | Oláh | Dreesen\n"
     "11 | Petersen | Familie Huber | Oláh\n"
     "12 | Dreesen | Petersen | Familie Huber\n"
     "13 | Oláh | Dreesen | Petersen\n"
     "\n"
     "Bitte nach der Reinigung im Plan abhaken. Wer im Urlaub ist, tauscht bitte selbst, zum Beispiel mit Frau Roswitha Dreesen, die fast immer zu Hause ist. Frau Oláh (Tünde) übernimmt im März zusätzlich den Keller.\n"
     "\n"
     "Der Hausmeister, Herr Dragoslav Grubišić, kommt dienstags und kümmert sich um die Mülltonnen. Putzmittel stehen im Kellerraum neben den Fahrrädern.\n"
     "\n"
     "Danke und liebe Grüße, Hilde Petersen",
     {"Roswitha Dreesen", "Dreesen", "Oláh", "Tünde", "Huber", "Dragoslav Grubišić", "Hilde Petersen", "Petersen"},
     {"Treppenhausreinigung", "Kastanienweg", "Erdgeschoss", "Halbjahr", "Familie", "März", "Hausmeister", "Mülltonnen", "Putzmittel", "Kellerraum", "Keller", "Urlaub"},
     {},
     {},
     {"2025", "13"}},
    {"Geburtstagseinladung", "de", 4,
     "Hallo ihr Lieben!\n"
     "\n"
     "Ich werde 50, und das muss gefeiert werden!\n"
     "\n"
     "Wann: Samstag, 26. April, ab 18 Uhr\n"
     "Wo: in der Scheune vom Hof Overbeck in Wedel\n"
     "\n"
     "Für Essen ist gesorgt (Grillbuffet von der Metzgerei Jessen), bringt gute Laune und gern einen Salat mit. Hannelore macht wieder ihren berühmten Kartoffelsalat, also bitte keinen zweiten!\n"
     "\n"
     "Bitte sagt bis zum 10. April Bescheid, bei mir oder bei Frauke (0151 7723 4402). Keine Geschenke bitte. Wer mag, spendet für den Tierschutzverein Pinneberg.\n"
     "\n"
     "Wer mit der S-Bahn kommt: Wolfram holt euch um 17:45 Uhr am Bahnhof Wedel ab.\n"
     "\n"
     "Ich freu mich auf euch!\n"
     "Eure Heike",
     {"Hannelore", "Frauke", "Wolfram", "Heike"},
     {"Samstag", "April", "Hof Overbeck", "Wedel", "Metzgerei Jessen", "Tierschutzverein Pinneberg", "Bahnhof Wedel", "S-Bahn", "Scheune", "Grillbuffet", "Kartoffelsalat", "Geschenke", "Salat", "Essen"},
     {},
     {"0151 7723 4402"},
     {"50", "18", "17:45", "10"}},
    {"Fahrgemeinschaft-Plan CSV", "de", 7,
     "Fahrgemeinschaft Schwimmtraining TSV Kirchheim, Dienstag und Donnerstag\n"
     "Datum,Tag,Hinfahrt 16:15,Rückfahrt 17:45,Kinder\n"
     "04.03.2025,Di,Öztürk,Lindemann,\"Defne, Lennart, Smilla\"\n"
     "06.03.2025,Do,Lindemann,Kübler,\"Defne, Lennart, Smilla, Jonte\"\n"
     "11.03.2025,Di,Kübler,Öztürk,\"Defne, Lennart, Smilla, Jonte\"\n"
     "13.03.2025,Do,Öztürk,Lindemann,\"Defne, Smilla\"\n"
     "\n"
     "Hinweis: Am 13.03. fehlen Lennart und Jonte wegen der Klassenfahrt. Bitte Badetaschen schon morgens ins Auto legen. Bei Ausfall bitte in die Gruppe schreiben oder Henrike Kübler anrufen: 0157 3390 2218.",
     {"Öztürk", "Lindemann", "Kübler", "Henrike Kübler", "Defne", "Lennart", "Smilla", "Jonte"},
     {"Fahrgemeinschaft", "Schwimmtraining", "TSV Kirchheim", "Dienstag", "Donnerstag", "Hinfahrt", "Rückfahrt", "Kinder", "Hinweis", "Klassenfahrt", "Badetaschen", "Auto", "Gruppe"},
     {},
     {"0157 3390 2218"},
     {"16:15", "17:45", "04.03.2025", "06.03.2025", "11.03.2025", "13.03.2025"}},
    {"Reha-Entlassungsbericht", "de", 4,
     "Rehaklinik am Kurpark, Bad Kissingen\n"
     "Orthopädische Abteilung\n"
     "\n"
     "Entlassungsbericht\n"
     "Patient: Herr Przemysław Gołębiowski, geb. 22.08.1961\n"
     "Aufenthalt: 13.01.2025 bis 03.02.2025\n"
     "\n"
     "Diagnosen: Zustand nach Hüft-TEP links am 07.01.2025 (Klinikum Schweinfurt); arterielle Hypertonie.\n"
     "\n"
     "Verlauf: Herr Gołębiowski kam mit Unterarmgehstützen zu uns. Unter Physiotherapie bei Frau Sieglinde Moosbrugger, Bewegungsbad und Gangschule konnte die Gehstrecke auf über 800 m gesteigert werden. Treppensteigen über zwei Etagen gelingt sicher. Die Wunde ist reizlos verheilt.\n"
     "\n"
     "Empfehlung: Weiterbehandlung durch den Hausarzt, Dr. med. Wienholt. Physiotherapie zweimal wöchentlich für 6 Wochen, Vollbelastung erlaubt. Kein Autofahren bis zur Kontrolle am 10.03.2025.\n"
     "\n"
     "Mit freundlichen Grüßen\n"
     "Dr. med. Mechthild Steinbrück, Chefärztin",
     {"Przemysław Gołębiowski", "Gołębiowski", "Sieglinde Moosbrugger", "Wienholt", "Mechthild Steinbrück"},
     {"Rehaklinik am Kurpark", "Bad Kissingen", "Klinikum Schweinfurt", "Orthopädische Abteilung", "Entlassungsbericht", "Diagnosen", "Verlauf", "Empfehlung", "Physiotherapie", "Bewegungsbad", "Gangschule", "Chefärztin", "Hypertonie"},
     {},
     {},
     {"22.08.1961", "13.01.2025", "03.02.2025", "07.01.2025", "800", "10.03.2025"}},
    {"Kündigung Fitnessstudio", "de", 2,
     "Gülşen Arslan\n"
     "Hauptstraße 112\n"
     "67433 Neustadt an der Weinstraße\n"
     "\n"
     "FitPark Neustadt GmbH\n"
     "Kundenservice\n"
     "\n"
     "Neustadt, 12.03.2025\n"
     "\n"
     "Kündigung meiner Mitgliedschaft, Mitgliedsnummer 300-48815\n"
     "\n"
     "Sehr geehrte Damen und Herren,\n"
     "\n"
     "hiermit kündige ich meinen Vertrag fristgerecht zum 30.06.2025, hilfsweise zum nächstmöglichen Termin. Bitte bestätigen Sie mir die Kündigung und das Vertragsende schriftlich.\n"
     "\n"
     "Die Einzugsermächtigung für mein Konto mit der IBAN DE65 8426 8465 6321 2233 07 widerrufe ich zum selben Datum. Mein Trainer, Herr Kostas Papadopoulos, weiß bereits Bescheid.\n"
     "\n"
     "Mit freundlichen Grüßen\n"
     "Gülşen Arslan",
     {"Gülşen Arslan", "Kostas Papadopoulos"},
     {"FitPark Neustadt GmbH", "Neustadt an der Weinstraße", "Neustadt", "Kundenservice", "Kündigung", "Mitgliedschaft", "Sehr geehrte Damen und Herren", "Einzugsermächtigung", "Trainer", "Mit freundlichen Grüßen"},
     {},
     {"Hauptstraße 112", "DE65 8426 8465 6321 2233 07"},
     {"12.03.2025", "300-48815", "30.06.2025"}},
    {"Aushang Nachbarschaftshilfe", "de", 3,
     "Nachbarn helfen Nachbarn: Wer kann, wer braucht?\n"
     "\n"
     "Liebe Nachbarinnen und Nachbarn in der Gartenstadt Falkenberg,\n"
     "\n"
     "ich bin Imke Brandes, wohne im Akazienhof und möchte eine kleine Nachbarschaftshilfe organisieren. Einiges läuft schon:\n"
     "\n"
     "- Frau Schwan aus dem Gartenstadtweg sucht jemanden, der ihr donnerstags die Einkäufe von Edeka mitbringt.\n"
     "- Herr Igor Shevchuk bietet Fahrradreparaturen an, kostenlos, Ersatzteile bitte selbst bezahlen.\n"
     "- Die Tauschkiste vor dem Gemeinschaftshaus wird jeden Montag aufgeräumt.\n"
     "- Für den Herbst planen wir einen Apfeltag mit der Mosterei Rosenbaum.\n"
     "\n"
     "Wer mitmachen will, wirft einen Zettel in meinen Briefkasten (Akazienhof 3) oder ruft an: 030 6791 2254. Frau Schwan freut sich übrigens auch einfach über Besuch!\n"
     "\n"
     "Viele Grüße\n"
     "Imke",
     {"Imke Brandes", "Imke", "Schwan", "Igor Shevchuk"},
     {"Gartenstadt Falkenberg", "Gartenstadtweg", "Edeka", "Gemeinschaftshaus", "Mosterei Rosenbaum", "Montag", "Herbst", "Apfeltag", "Tauschkiste", "Nachbarschaftshilfe", "Fahrradreparaturen", "Ersatzteile", "Briefkasten", "Viele Grüße"},
     {"- Die Tauschkiste vor dem Gemeinschaftshaus wird jeden Montag aufgeräumt.", "- Für den Herbst planen wir einen Apfeltag mit der Mosterei Rosenbaum."},
     {"Akazienhof 3", "030 6791 2254"},
     {}},
    {"Helferplan Sommerfest", "de", 6,
     "Sommerfest der Grundschule am Rosenhügel, Samstag 5. Juli\n"
     "Helferplan (Stand: 20. Juni)\n"
     "\n"
     "Stand        | 14 bis 16 Uhr                 | 16 bis 18 Uhr\n"
     "Kuchenbuffet | Mathilde Kraske, Fenja Ostrowski | Ilka Sobottka\n"
     "Grill        | Ole Wienholt                  | Theo Mahlmann, Ole Wienholt\n"
     "Kinderschminken | Ronja Pfisterer            | noch frei!\n"
     "Tombola      | Förderverein                  | Förderverein\n"
     "Abbau        | alle, ab 18 Uhr\n"
     "\n"
     "Kuchen bitte bis 13:30 Uhr im Lehrerzimmer abgeben und mit Zutaten beschriften (Nüsse!). Die Kasse macht Frau Kraske, das Wechselgeld holt sie am Freitag bei der Volksbank.\n"
     "Wer noch eine Schicht übernehmen kann, meldet sich bitte bei Ilka oder unter foerderverein@rosenhuegel.example.",
     {"Mathilde Kraske", "Kraske", "Fenja Ostrowski", "Ilka Sobottka", "Ilka", "Ole Wienholt", "Theo Mahlmann", "Ronja Pfisterer"},
     {"Sommerfest", "Grundschule am Rosenhügel", "Samstag", "Juli", "Juni", "Freitag", "Helferplan", "Kuchenbuffet", "Grill", "Kinderschminken", "Tombola", "Förderverein", "Abbau", "Lehrerzimmer", "Volksbank", "Kasse", "Wechselgeld", "Kuchen"},
     {"Tombola      | Förderverein                  | Förderverein"},
     {"foerderverein@rosenhuegel.example"},
     {"13:30", "14", "18"}},
    {"Unfallbericht", "de", 3,
     "Europäischer Unfallbericht (Abschrift für die Versicherung)\n"
     "\n"
     "Datum: 11.10.2024    Uhrzeit: 07:52\n"
     "Ort: Kreuzung Habsburgerstraße / Kirchgasse, Freiburg im Breisgau\n"
     "Verletzte: nein    Sachschaden an anderen Gegenständen: nein\n"
     "\n"
     "Fahrzeug A: VW Golf, grau\n"
     "Fahrer/Halter A: Wilhelmine Häberle\n"
     "Versicherung A: HUK-Coburg, Vertrag 442/118877-K\n"
     "\n"
     "Fahrzeug B: Ford Transit, weiß\n"
     "Fahrer B: Cem Doğan\n"
     "Versicherung B: Allianz, Vertrag AS-7730-2291\n"
     "\n"
     "Zeugin: Frau Tünde Horváth, Tel. 0761 4429 118\n"
     "\n"
     "Hergang: Fahrzeug A stand an der roten Ampel. Fahrzeug B bog aus der Kirchgasse ab und fuhr Fahrzeug A hinten links auf. Stoßstange und Rücklicht von A beschädigt.\n"
     "\n"
     "Unterschrift A: W. Häberle    Unterschrift B: C. Doğan",
     {"Wilhelmine Häberle", "W. Häberle", "Cem Doğan", "C. Doğan", "Tünde Horváth"},
     {"Europäischer Unfallbericht", "Habsburgerstraße", "Kirchgasse", "Freiburg im Breisgau", "VW Golf", "Ford Transit", "HUK-Coburg", "Allianz", "Versicherung", "Fahrzeug", "Zeugin", "Hergang", "Unterschrift", "Kreuzung", "Stoßstange"},
     {},
     {"0761 4429 118"},
     {"11.10.2024", "07:52", "442/118877-K", "AS-7730-2291"}},
    {"nursery collection form", "en", 6,
     "Little Acorns Day Nursery, Sefton Park\n"
     "COLLECTION AUTHORISATION FORM\n"
     "\n"
     "Child: Kehinde Bamidele-Fox (Rainbow Room)\n"
     "Parent/carer 1: Folake Bamidele-Fox    Mobile: 07700 918 223\n"
     "Parent/carer 2: Jasper Fox    Mobile: 07700 918 671\n"
     "\n"
     "Other adults who may collect:\n"
     "1. Grandmother: Bolanle Bamidele (password: sunflower)\n"
     "2. Childminder: Ms Verity Hale, Hale Tots Childminding, Ofsted reg. EY482210\n"
     "3. Family friend: Rupert Stone\n"
     "\n"
     "Medical: mild eczema, uses Aveeno cream after water play. GP: Aigburth Road Surgery.\n"
     "Please phone one of the parents if anyone not on this list arrives. Staff will ask for the password every time.\n"
     "\n"
     "Signed: F. Bamidele-Fox    Date: 02/09/2024",
     {"Kehinde Bamidele-Fox", "Folake Bamidele-Fox", "F. Bamidele-Fox", "Jasper Fox", "Bolanle Bamidele", "Verity Hale", "Rupert Stone"},
     {"Little Acorns Day Nursery", "Sefton Park", "COLLECTION AUTHORISATION FORM", "Rainbow Room", "Hale Tots Childminding", "Ofsted", "Aveeno", "Aigburth Road Surgery", "Grandmother", "Childminder", "Medical", "Staff"},
     {},
     {"07700 918 223", "07700 918 671"},
     {"EY482210", "02/09/2024"}},
    {"PTA bake sale sign-up", "en", 7,
     "Lincoln Elementary PTA Bake Sale\n"
     "Friday, October 18, 3:00 to 5:00 PM, on the front lawn\n"
     "Sign up below! Please label anything with nuts.\n"
     "\n"
     "- Brownies (2 dozen): Shonda Pettigrew\n"
     "- Lemon bars: Xiomara Cisneros\n"
     "- Gluten-free cookies: Heather Nordquist\n"
     "- Rice Krispies treats: Brandy Saldaña\n"
     "- Cash box and change ($100 in small bills): Mr. Kowalski, room 14\n"
     "- Setting up tables at 2:30: Deshawn and Tyrell (5th grade helpers)\n"
     "\n"
     "Prices: everything $1 or $2, whole pies $12. All proceeds go to the 5th grade trip to Philadelphia in May.\n"
     "Questions? Text Heather at (215) 555-0182.",
     {"Shonda Pettigrew", "Xiomara Cisneros", "Heather Nordquist", "Heather", "Brandy Saldaña", "Kowalski", "Deshawn", "Tyrell"},
     {"Lincoln Elementary", "PTA", "Bake Sale", "Friday", "October", "Brownies", "Lemon", "Rice Krispies", "Philadelphia", "May", "Prices", "Questions", "Sign"},
     {},
     {"(215) 555-0182"},
     {"3:00", "5:00", "$100", "14", "2:30", "$12"}},
    {"wedding RSVP tracker", "en", 9,
     "RSVP tracker: Sudeshna & Anirban's wedding, Kolkata, 8 to 10 February 2025\n"
     "\n"
     "Guest | Side | Events | Count | Food | Notes\n"
     "Mr & Mrs P. K. Chattopadhyay | Groom | All | 2 | Non-veg | arriving by Rajdhani Express on the 7th\n"
     "Debjani Dasgupta | Bride | Sangeet, Reception | 1 | Veg |\n"
     "Iyengar family (Srinivasan, Kaveri + 2 kids) | Bride | All | 4 | Veg | need rooms at Hotel Gariahat Residency\n"
     "Paromita Banerjee | Groom | Reception | 1 | Non-veg | plus one to be confirmed\n"
     "Gurpreet & Manpreet Grewal | Bride | Reception | 2 | Veg | flying in from Chandigarh\n"
     "\n"
     "Total confirmed so far: 10 (of 240 invited). Caterer is Aaheli Caterers, final numbers due 25 January. Sangeet at the Tollygunge Club lawns, Reception at Shantiniketan Hall.",
     {"Sudeshna", "Anirban", "P. K. Chattopadhyay", "Debjani Dasgupta", "Iyengar", "Srinivasan", "Kaveri", "Paromita Banerjee", "Gurpreet", "Manpreet Grewal"},
     {"Kolkata", "February", "January", "Rajdhani Express", "Sangeet", "Reception", "Hotel Gariahat Residency", "Chandigarh", "Aaheli Caterers", "Tollygunge Club", "Shantiniketan Hall", "Groom", "Bride", "Guest", "Total"},
     {},
     {},
     {"10", "240", "25"}},
    {"lost property log", "en", 5,
     "LOST PROPERTY LOG, Ballincollig Leisure Centre, January\n"
     "\n"
     "Date found | Item | Where | Found by | Claimed by | Date claimed\n"
     "03/01/25 | Blue hoodie, age 10 to 11 | Changing room 2 | Ultan (lifeguard) | not claimed |\n"
     "05/01/25 | Car key, Toyota fob | Reception | Treasa Ní Riain | Donncha Breathnach | 06/01/25\n"
     "07/01/25 | Kindle in a green case | Gym | Breandán | Sadhbh Ó Tuathail | 09/01/25\n"
     "10/01/25 | Gold wedding ring | Sauna | Ultan | not claimed, in the safe |\n"
     "14/01/25 | Child's swim bag, Peppa Pig | Pool side | Treasa | collected by the mam |\n"
     "\n"
     "Anything not claimed after 30 days goes to the St Vincent de Paul shop on Main Street. Valuables stay in the office safe for 90 days; ask the duty manager.",
     {"Ultan", "Treasa Ní Riain", "Treasa", "Donncha Breathnach", "Breandán", "Sadhbh Ó Tuathail"},
     {"LOST PROPERTY LOG", "Ballincollig Leisure Centre", "January", "Toyota", "Kindle", "Peppa Pig", "St Vincent de Paul", "Main Street", "Reception", "Gym", "Sauna", "Valuables"},
     {},
     {},
     {"03/01/25", "05/01/25", "06/01/25", "30", "90"}},
    {"neighbourhood watch e-mail", "en", 4,
     "From: Oakfield Road Neighbourhood Watch <watch.oakfield@postbox.example>\n"
     "Subject: Car break-ins on Larch Avenue, and a thank you\n"
     "\n"
     "Dear neighbours,\n"
     "\n"
     "Three cars were broken into overnight on Tuesday on Larch Avenue and at the top end of Hawthorn Drive. PC Abimbola Crane from the Eastleigh neighbourhood team says nothing was forced: the cars were all unlocked. Please lock up, even on the drive!\n"
     "\n"
     "If you have a doorbell camera facing the road, please check between 1am and 4am and send anything useful to the police on 101, quoting crime reference 44250017732.\n"
     "\n"
     "Thank you to Barnaby Wick, who has mended the noticeboard by the post office.\n"
     "\n"
     "Our next meeting is at the Oakfield Scout Hall on Thursday 6 March at 7.30pm. Cllr Simranjit Bhullar will come to talk about the new speed cameras.\n"
     "\n"
     "Regards,\n"
     "Lorna Cheverton, coordinator\n"
     "07700 915 540",
     {"Abimbola Crane", "Barnaby Wick", "Simranjit Bhullar", "Lorna Cheverton"},
     {"Oakfield Road Neighbourhood Watch", "Larch Avenue", "Hawthorn Drive", "Eastleigh", "Oakfield Scout Hall", "Tuesday", "Thursday", "March", "Subject", "Regards", "Dear neighbours"},
     {},
     {"watch.oakfield@postbox.example", "07700 915 540"},
     {"1am", "4am", "101", "44250017732", "7.30pm"}},
    {"gym membership freeze request", "en", 4,
     "Hi PulseFit team,\n"
     "\n"
     "I'd like to put my membership (no. PF-77120) on hold from 1 May to 31 July. I'm having knee surgery at St John of God Murdoch on 6 May with Dr Lachlan Innes, and my physio (Bec at Coastline Physio) says no gym for at least 10 weeks.\n"
     "\n"
     "I've attached the letter from Dr Innes. The fortnightly direct debit of $26.90 should stop for those weeks and start again on 1 August.\n"
     "\n"
     "Also, please tell Kirra on the front desk thanks, she's been great about all this.\n"
     "\n"
     "Cheers,\n"
     "Shanice Udeh-Faleolo\n"
     "0423 551 870",
     {"Lachlan Innes", "Innes", "Bec", "Kirra", "Shanice Udeh-Faleolo"},
     {"PulseFit", "St John of God Murdoch", "Coastline Physio", "May", "July", "August", "Cheers"},
     {},
     {"0423 551 870"},
     {"PF-77120", "$26.90", "10"}},
    {"sponsorship form", "en", 5,
     "SPONSOR FORM: Great North Run, Sunday 8 September\n"
     "Runner: Elspeth Munday, running for St Oswald's Hospice\n"
     "Gift Aid: tick only if you are a UK taxpayer and give your home address.\n"
     "\n"
     "Full name | Home address | Postcode | Amount | Gift Aid | Paid\n"
     "Innes Widdowson | 23 Rothbury Terrace, Heaton | NE6 5XP | £20.00 | yes | 01/08\n"
     "Morwenna Trelawney | 7 Falstone Avenue, Newcastle | NE15 7PL | £10.00 | yes | 02/08\n"
     "Auntie Pat (Patricia Munday) | 112 Coast Road, Wallsend | NE28 8HW | £25.00 | no | 02/08\n"
     "Ritwik Kamath | 4 Sidney Grove, Fenham | NE4 5PE | £15.00 | yes |\n"
     "\n"
     "Running total: £70.00. Thank you all! Pat, I'll collect yours at Sunday dinner.",
     {"Elspeth Munday", "Innes Widdowson", "Morwenna Trelawney", "Patricia Munday", "Pat", "Ritwik Kamath"},
     {"SPONSOR FORM", "Great North Run", "St Oswald's Hospice", "Gift Aid", "Heaton", "Newcastle", "Wallsend", "Fenham", "Sunday", "September", "UK", "Runner", "Auntie"},
     {},
     {"23 Rothbury Terrace", "NE6 5XP", "7 Falstone Avenue", "NE15 7PL", "112 Coast Road", "NE28 8HW", "4 Sidney Grove", "NE4 5PE"},
     {"£20.00", "£10.00", "£25.00", "£15.00", "£70.00", "01/08", "02/08"}},
    {"will codicil", "en", 5,
     "FIRST CODICIL to the Will of me, HORATIA MAY BELLWEATHER, of 9 Mill Lane, Saffron Walden CB10 2AG, my Will being dated 4 June 2018.\n"
     "\n"
     "1. I revoke the gift in clause 4 of my Will of my Clarice Cliff teapot to my niece Cressida Pym.\n"
     "2. I give my Clarice Cliff teapot instead to my friend and neighbour Winifred Oyinlola.\n"
     "3. I give £2,000 to the Saffron Walden station of the RNLI.\n"
     "4. In all other respects I confirm my Will.\n"
     "\n"
     "Signed by the testator in our presence on 17 January 2025:\n"
     "H. M. Bellweather\n"
     "\n"
     "Witness 1: Grant Pilbeam, retired teacher, 3 Thaxted Road, Saffron Walden\n"
     "Witness 2: Nalini Deshpande, solicitor, Tindall Rhodes LLP, Cambridge",
     {"HORATIA MAY BELLWEATHER", "H. M. Bellweather", "Cressida Pym", "Winifred Oyinlola", "Grant Pilbeam", "Nalini Deshpande"},
     {"FIRST CODICIL", "Saffron Walden", "Clarice Cliff", "RNLI", "Tindall Rhodes LLP", "Cambridge", "June", "January", "Will", "Witness"},
     {"3. I give £2,000 to the Saffron Walden station of the RNLI.", "4. In all other respects I confirm my Will."},
     {"9 Mill Lane", "CB10 2AG", "3 Thaxted Road"},
     {"4 June 2018", "£2,000", "17 January 2025"}},
    {"book club notes", "en", 6,
     "book club, thurs 20 feb, at fionnuala's in Rathmines\n"
     "\n"
     "there: fionnuala, gráinne, cathal, ultan's wife Bríd (first time!) and me\n"
     "book: The Salt Orchard by Maeve Tolan\n"
     "\n"
     "- most of us loved the first half, the bits set on Achill. gráinne thought the ending was rushed\n"
     "- cathal didn't finish it (again) but had opinions anyway\n"
     "- Bríd suggested Small Things Like These for next time, but we did it in 2022\n"
     "- we picked The Bee Sting by Paul Murray instead, it's long so we're giving it two months\n"
     "- fionnuala's scones 10/10, she's to send the recipe to the group\n"
     "\n"
     "next: thurs 17 april at cathal's, bring wine not beer, and the €5 for the Christmas fund",
     {"fionnuala", "gráinne", "cathal", "ultan", "Bríd", "Maeve Tolan"},
     {"Rathmines", "The Salt Orchard", "Achill", "Small Things Like These", "The Bee Sting", "Paul Murray", "Christmas"},
     {"- we picked The Bee Sting by Paul Murray instead, it's long so we're giving it two months"},
     {},
     {"2022", "10/10", "€5"}},
    {"scanned tenancy reference", "en", 2,
     "ADEKUNLE & PARTNERS, Estate Surveyors and Valuers\n"
     "Victoria lsland, Lagos\n"
     "\n"
     "C0NFIDENTIAL: TENANCY REFERENCE\n"
     "\n"
     "To whom it rnay concern,\n"
     "\n"
     "Th1s is to confirm that Mr. Damilola 0motosho has been a tenant of a three-bedroom flat in our Marina View Estate since March 2019. He has paid his rent of N2,400,000 per annum prornptly every year, and the service charge of N350,000 has never been in arrears.\n"
     "\n"
     "Mr. Omotosho and his wife have kept the flat in good condition and have been good neighbours. We wou1d let to them again without hesitation.\n"
     "\n"
     "The tenancy ends on 28 February 2025 by mutual agreement, as the family is relocating to Abuja.\n"
     "\n"
     "Yours faithfu11y,\n"
     "\n"
     "Oreoluwa Ogunsanya (Mrs)\n"
     "Estate Manager",
     {"Damilola 0motosho", "Omotosho", "Oreoluwa Ogunsanya"},
     {"ADEKUNLE & PARTNERS", "Estate Surveyors and Valuers", "Victoria lsland", "Lagos", "TENANCY REFERENCE", "Marina View Estate", "Abuja", "March", "February", "Estate Manager"},
     {},
     {},
     {"2019", "N2,400,000", "N350,000", "28 February 2025"}},
    {"supervision meeting notes", "en", 4,
     "PhD supervision meeting, 14 Aug 2024\n"
     "Department of Civil Engineering, IIT Madras, BSB 218, 3 pm\n"
     "\n"
     "Student: Vaidehi Krishnamurthy\n"
     "Supervisor: Prof. Balasubramanian    Co-supervisor: Dr. Thomas Kurian\n"
     "\n"
     "- Vaidehi presented the flume results for runs 7 to 12; scour depth is within 15% of the HEC-18 equation.\n"
     "- Prof. Balasubramanian asked for a sensitivity check on grain size before anything goes into the paper.\n"
     "- Draft for the Journal of Hydraulic Engineering: target submission 30 September.\n"
     "- Travel grant: apply to DST for the IAHR congress in Singapore; deadline 1 September.\n"
     "- Dr. Kurian will review the numerical model chapter by the end of the month.\n"
     "\n"
     "Next meeting: 28 Aug, 3 pm. Action: Vaidehi to share the raw data folder with Shenoy (lab technician) so the flume can be booked again.",
     {"Vaidehi Krishnamurthy", "Vaidehi", "Balasubramanian", "Thomas Kurian", "Kurian", "Shenoy"},
     {"Department of Civil Engineering", "IIT Madras", "BSB", "HEC-18", "Journal of Hydraulic Engineering", "DST", "IAHR", "Singapore", "September", "Aug", "Student", "Supervisor", "Action"},
     {"- Draft for the Journal of Hydraulic Engineering: target submission 30 September.", "- Travel grant: apply to DST for the IAHR congress in Singapore; deadline 1 September."},
     {},
     {"2024", "218", "15%"}},
    {"cricket nets booking sheet", "en", 4,
     "Glenelg District Cricket Club: indoor nets, pre-season bookings\n"
     "\n"
     "Lane | Tue 6 to 7pm | Tue 7 to 8pm | Thu 6 to 7pm\n"
     "1 | Under 14s (coach Dale) | A-grade batters | Under 14s\n"
     "2 | Women's squad (Kirra) | A-grade bowlers | Women's squad\n"
     "3 | private: Vinh Nguyen | bowling machine | free\n"
     "\n"
     "Bowling machine is $20 an hour, pay Sal at the bar before you start. Last one out turns off the lights and locks the roller door; the key goes back in the box at the Holdfast Hotel.\n"
     "Season launch: Saturday 14 September at the clubrooms, sausage sizzle from 5pm.",
     {"Dale", "Kirra", "Vinh Nguyen", "Sal"},
     {"Glenelg District Cricket Club", "Holdfast Hotel", "Tue", "Thu", "Saturday", "September", "Women's", "Lane", "Season"},
     {},
     {},
     {"$20", "5pm", "14"}},
    {"payroll change form", "en", 3,
     "Kestrel Print Ltd: EMPLOYEE CHANGE OF DETAILS\n"
     "\n"
     "Employee: Oyinlola Church (formerly Bamgbose)\n"
     "Employee no.: 00418\n"
     "National Insurance no.: JT 58 41 07 C\n"
     "Reason for change: name change after marriage on 12 October 2024; new address; new bank\n"
     "\n"
     "New address: 41 Grebe Close, Burnham-on-Sea\n"
     "Postcode: TA8 1RW\n"
     "New bank: Sort code 20-45-77\n"
     "Tax code: 1257L (no change)\n"
     "Hours: 30 per week, Mon to Thu\n"
     "\n"
     "Line manager: Tejaswini Hegde\n"
     "Approved by: Priscilla Temple (HR)    Date: 01/11/2024\n"
     "Payroll note: changes apply from the November run.",
     {"Oyinlola Church", "Bamgbose", "Tejaswini Hegde", "Priscilla Temple"},
     {"Kestrel Print Ltd", "EMPLOYEE CHANGE OF DETAILS", "Burnham-on-Sea", "HR", "Mon", "Thu", "November", "Postcode", "Payroll"},
     {},
     {"JT 58 41 07 C", "41 Grebe Close", "TA8 1RW", "20-45-77"},
     {"00418", "1257L", "30", "01/11/2024"}},
};

} // namespace MaskerSealedSet
