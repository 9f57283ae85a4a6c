/*
 * Holds one constant table of sample documents and no logic. Each row aggregate-initializes a
 * `HeldOut::Case` in the same order: a label, a language tag, a number, the full text, and then
 * five lists of strings. Broadly, the lists hold people's names as the text spells them;
 * organisations, places, headings and ordinary capitalised words; whole lines; contact, address
 * and account details; and dates, amounts and reference numbers. Nothing here links a list to its
 * text except matching spelling, so the two have to be edited together.
 */
#pragma once

// Texts of the sealed masking set in French, Spanish, Italian, Dutch, Polish and Portuguese,
// and English by or about their speakers: letters, forms, logs, exports and notes of many kinds. Written
// before the rules it measures were changed and measured once; nobody tunes a rule by it, and nothing
// prints its texts.

#include "HeldOutCase.h"

namespace MaskerSealedSet {

// Position alone gives the lists their meaning, so an empty one stays as `{}`; dropping it would
// shift the later lists. Adjacent literals join without a separator, hence the trailing spaces:
// "Maison " and "des Associations" form the listed "Maison des Associations". Names recur in each
// form used: the first row lists eight spellings, including "Anselme Turquetil" and "Anselme", for
// five people, and its number is 5. Whole-line entries carry the line's own indentation, as in "
// * New upstream release.", but no newline. The array length follows from the rows, and `inline`
// gives including files one shared object.
inline const HeldOut::Case partB[] = {
    {"allotment society minutes", "fr", 5,
     "Association des Jardins du Vallon – Compte rendu de l'assemblée du samedi 7 mars 2026\n"
     "Présents : 23 adhérents. Excusés : Gaëlle Pichonnat, Anselme Turquetil.\n"
     "La présidente, Bérengère Vaudrelle, ouvre la séance à 10h15 dans la salle de la Maison "
     "des Associations, rue Victor Hugo. Le trésorier présente les comptes : 1 842,60 € en "
     "caisse, dont 410 € de cotisations encore à encaisser.\n"
     "Parcelles : la parcelle 14 est attribuée à Rose Chabrerie, qui attendait depuis deux ans. "
     "Mme Chabrerie remercie le bureau. La parcelle 31, laissée en friche, sera reprise si "
     "personne ne se manifeste avant Pâques.\n"
     "Eau : le compteur général a été relevé le 2 février. Anselme propose d'installer deux "
     "cuves de récupération ; devis de Brico Dépôt à 289 € l'unité. Adopté à l'unanimité.\n"
     "Divers : la fête des récoltes aura lieu en septembre. Bérengère rappelle que les "
     "brouettes se rangent sous l'abri commun. Fin de séance à 11h50.\n"
     "Secrétaire de séance : Lucien Mabillot",
     {"Gaëlle Pichonnat", "Anselme Turquetil", "Bérengère Vaudrelle", "Rose Chabrerie", "Chabrerie", "Anselme", "Bérengère", "Lucien Mabillot"},
     {"Association des Jardins du Vallon", "Maison des Associations", "rue Victor Hugo", "Brico Dépôt", "Pâques", "Compte rendu", "Présents", "Excusés", "Parcelles", "Divers", "septembre", "février"},
     {},
     {},
     {"7 mars 2026", "10h15", "1 842,60", "410", "289", "11h50", "parcelle 14", "parcelle 31"}},
    {"insurance claim", "fr", 3,
     "DÉCLARATION DE SINISTRE – HABITATION\n"
     "Assureur : Mutuelle Atlantique Assurances\n"
     "Numéro de contrat : HAB-2291-0457\n"
     "Assuré : Quintard Mathurin\n"
     "Adresse du risque : 18 rue des Tanneurs, 44000 Nantes\n"
     "Téléphone : 06 71 48 29 53\n"
     "Courriel : m.quintard@laposte.net\n"
     "Date du sinistre : 19/01/2026 vers 3h00\n"
     "Nature : dégât des eaux (rupture du flexible sous l'évier)\n"
     "Description : L'eau s'est écoulée chez la voisine du dessous, Mme Honorine Daubrée, qui a "
     "constaté des auréoles au plafond de sa cuisine. Un plombier de la société Lebrun & Fils "
     "est intervenu le lendemain (facture n° 5531, 214,80 € TTC). Constat amiable signé avec "
     "Mme Daubrée le 21/01/2026.\n"
     "Témoin : Wood Yvonne, gardienne de l'immeuble.\n"
     "Indemnité à verser sur : FR73 3000 4012 3400 0123 4567 819\n"
     "Fait à Nantes, le 22 janvier 2026.",
     {"Quintard Mathurin", "Honorine Daubrée", "Daubrée", "Wood Yvonne"},
     {"Mutuelle Atlantique Assurances", "Lebrun & Fils", "Nantes", "DÉCLARATION DE SINISTRE", "Assureur", "Témoin", "Description", "Nature", "janvier"},
     {},
     {"18 rue des Tanneurs", "06 71 48 29 53", "m.quintard@laposte.net", "FR73 3000 4012 3400 0123 4567 819"},
     {"HAB-2291-0457", "19/01/2026", "3h00", "5531", "214,80", "21/01/2026", "22 janvier 2026"}},
    {"planning objection letter", "fr", 3,
     "Objet : observations sur la demande de permis de construire PC 033 063 25 X0117\n"
     "\n"
     "Monsieur le Maire,\n"
     "\n"
     "Je soussignée Clotilde Arrouy-Lasserre, riveraine de l'impasse des Vignes à Bordeaux, "
     "souhaite faire part de mon opposition au projet de la SCI Les Hauts de Caudéran, qui "
     "prévoit un immeuble de cinq étages à la place de l'ancien garage Martin.\n"
     "Ce bâtiment priverait de soleil les jardins des numéros 2 à 12 de l'impasse. Mon voisin, "
     "M. Grégoire Nouaillac, a mesuré l'ombre portée avec l'architecte Bell Sandrine : en "
     "décembre, elle couvrirait nos façades dès 14h. Le projet prévoit aussi 38 logements pour "
     "seulement 20 places de stationnement, dans une rue déjà saturée les jours de marché.\n"
     "Je demande que le dossier soit examiné par la commission d'urbanisme et que le Plan Local "
     "d'Urbanisme soit respecté.\n"
     "\n"
     "Veuillez agréer, Monsieur le Maire, l'expression de ma considération distinguée.\n"
     "\n"
     "Clotilde Arrouy-Lasserre",
     {"Clotilde Arrouy-Lasserre", "Grégoire Nouaillac", "Bell Sandrine"},
     {"SCI Les Hauts de Caudéran", "garage Martin", "Bordeaux", "impasse des Vignes", "Plan Local d'Urbanisme", "Monsieur le Maire", "Objet", "Veuillez"},
     {},
     {},
     {"PC 033 063 25 X0117", "38", "20", "14h"}},
    {"choir rehearsal schedule", "fr", 4,
     "Chœur Saint-Laurent de Montréal – Horaire des répétitions, printemps 2026\n"
     "Répétitions le mardi, de 19h00 à 21h30, au sous-sol de l'église Saint-Laurent, rue "
     "Saint-Denis.\n"
     "1. Mardi 3 mars : Requiem de Fauré, Introït et Kyrie\n"
     "2. Mardi 10 mars : Requiem de Fauré, Sanctus\n"
     "3. Mardi 17 mars : répétition par pupitres, salle 204\n"
     "4. Mardi 24 mars : Ave verum corpus, Mozart\n"
     "5. Samedi 28 mars : générale avec l'orgue, 13h30\n"
     "Chef de chœur : Anatole Brassard-Tremblay. Les altos travailleront avec Maryse "
     "Gauvreau-Pelchat; les ténors avec Grace Ouellon. Cotisation de la session : 85 $, à "
     "remettre à Réjean Thibodeau avant la première répétition. Concert le dimanche 29 mars à "
     "15h. Bonne saison à toutes et à tous!",
     {"Anatole Brassard-Tremblay", "Maryse Gauvreau-Pelchat", "Grace Ouellon", "Réjean Thibodeau"},
     {"Chœur Saint-Laurent de Montréal", "église Saint-Laurent", "rue Saint-Denis", "Requiem de Fauré", "Ave verum corpus", "Mozart", "Horaire des répétitions", "Kyrie", "Sanctus", "Bonne saison"},
     {"1. Mardi 3 mars : Requiem de Fauré, Introït et Kyrie", "2. Mardi 10 mars : Requiem de Fauré, Sanctus", "3. Mardi 17 mars : répétition par pupitres, salle 204", "4. Mardi 24 mars : Ave verum corpus, Mozart"},
     {},
     {"19h00", "21h30", "13h30", "85", "15h"}},
    {"book club notes", "fr", 4,
     "Club de lecture de la bibliothèque des Chiroux – séance du jeudi 12 février\n"
     "On était sept, avec Joy qui revenait après son déménagement à Verviers. Livre du mois : « "
     "L'Anomalie » d'Hervé Le Tellier. Avis partagés. Fabienne Dessart a adoré la construction, "
     "Jean-Aymeric Moureau a trouvé la fin trop facile. Joy Hennebert nous a lu le passage de "
     "l'avion, on a discuté une heure rien que là-dessus.\n"
     "Thé et galettes offerts par la pâtisserie Chez Ginette, merci à eux.\n"
     "Prochaine fois (12 mars, 19h30) : « Le Consentement », proposé par Philippe Van "
     "Grunderbeek. Fabienne apporte les exemplaires de la Médiathèque de Liège. Attention, la "
     "salle 3 est fermée pour travaux, on sera en salle 5. Cotisation annuelle toujours à 15 €, "
     "à verser à Jean-Aymeric.",
     {"Joy Hennebert", "Joy", "Fabienne Dessart", "Fabienne", "Jean-Aymeric Moureau", "Jean-Aymeric", "Philippe Van Grunderbeek"},
     {"Club de lecture", "bibliothèque des Chiroux", "Verviers", "L'Anomalie", "Hervé Le Tellier", "Chez Ginette", "Le Consentement", "Médiathèque de Liège", "Prochaine fois", "Attention", "Livre du mois"},
     {},
     {},
     {"12 mars", "19h30", "salle 3", "salle 5", "15"}},
    {"hospital discharge summary", "fr", 4,
     "CHU de Nantes – Service de cardiologie\n"
     "COMPTE RENDU D'HOSPITALISATION\n"
     "Patient : M. LE GOARNIC Goulven, né le 04/09/1951\n"
     "Séjour du 02/02/2026 au 09/02/2026, chambre 412\n"
     "Médecin traitant : Dr Aurore Kerbrat, Saint-Herblain\n"
     "\n"
     "Motif : douleur thoracique survenue au domicile. M. Le Goarnic a été adressé par le SAMU. "
     "Coronarographie le 03/02 : sténose de l'IVA, pose d'un stent actif. Suites simples.\n"
     "Traitement de sortie : aspirine 75 mg, ticagrelor 90 mg matin et soir, bisoprolol 2,5 mg.\n"
     "Consultation de contrôle avec le Dr Kerbrat sous 15 jours, puis réadaptation cardiaque à "
     "la Clinique Sainte-Marie. Sa fille, Maëlle Le Goarnic, a reçu les consignes (pas de "
     "conduite pendant une semaine).\n"
     "\n"
     "Dr Th. Guillemaud, praticien hospitalier",
     {"LE GOARNIC Goulven", "Le Goarnic", "Aurore Kerbrat", "Kerbrat", "Maëlle Le Goarnic", "Th. Guillemaud"},
     {"CHU de Nantes", "Service de cardiologie", "Saint-Herblain", "SAMU", "Clinique Sainte-Marie", "COMPTE RENDU D'HOSPITALISATION", "Motif", "Coronarographie", "Suites simples", "Traitement de sortie"},
     {},
     {},
     {"04/09/1951", "02/02/2026", "09/02/2026", "chambre 412", "75 mg", "90 mg", "2,5 mg", "15 jours"}},
    {"volunteer sign-up CSV", "fr", 7,
     "nom,prénom,créneau,poste,téléphone,remarque\n"
     "Desbordes,Hope,samedi 9h-12h,accueil,07 82 19 40 66,\n"
     "Ferrandon,Mathis,samedi 9h-12h,buvette,,apporte sa glacière\n"
     "Moss,Albane,samedi 14h-18h,vestiaire,,\n"
     "N'Diaye-Rambert,Ramatoulaye,samedi 14h-18h,buvette,,avec sa sœur\n"
     "Vernoux,Cyprien,dimanche 8h-13h,rangement,,camionnette Super U\n"
     "Peyrelongue,Ambre,dimanche 8h-13h,tombola,,\n"
     "Castagnède,Jules,dimanche 8h-13h,caisse,06 14 57 38 21,ancien trésorier\n"
     "# Vide-grenier du Comité des fêtes de Saint-Jory, 16 et 17 mai 2026\n"
     "# 7 inscrits, 3 postes encore libres",
     {"Desbordes", "Hope", "Ferrandon", "Mathis", "Moss", "Albane", "N'Diaye-Rambert", "Ramatoulaye", "Vernoux", "Cyprien", "Peyrelongue", "Ambre", "Castagnède", "Jules"},
     {"Super U", "Comité des fêtes de Saint-Jory", "Vide-grenier"},
     {},
     {"07 82 19 40 66", "06 14 57 38 21"},
     {"9h-12h", "14h-18h", "8h-13h", "16 et 17 mai 2026"}},
    {"driving lesson log", "fr", 2,
     "Auto-école Conduite Plus – Livret d'apprentissage\n"
     "Élève : Inès Moutardier – Moniteur : Gatien Carrouge\n"
     "Leçon 1 – 06/01 – 1 h – démarrage, point de patinage, parking du Leclerc\n"
     "Leçon 2 – 13/01 – 2 h – ronds-points, insertion sur la rocade\n"
     "Leçon 3 – 20/01 – 1 h – créneau raté trois fois, Inès s'énerve un peu, à reprendre\n"
     "Leçon 4 – 27/01 – 2 h – conduite de nuit, avenue Jean Jaurès et centre-ville\n"
     "Leçon 5 – 03/02 – 2 h – créneau réussi ! autoroute A62 jusqu'à Montauban\n"
     "Total : 8 h sur les 20 h du forfait (1 190 €). Gatien estime un examen possible fin mars. "
     "Remarque de Gatien : bonne anticipation, regarder davantage les rétroviseurs.",
     {"Inès Moutardier", "Inès", "Gatien Carrouge", "Gatien"},
     {"Auto-école Conduite Plus", "Leclerc", "avenue Jean Jaurès", "A62", "Montauban", "Livret d'apprentissage", "Total", "Remarque"},
     {},
     {},
     {"06/01", "13/01", "20/01", "27/01", "03/02", "8 h", "20 h", "1 190"}},
    {"retirement card messages", "fr", 7,
     "Pour Josiane, qui nous quitte après 32 ans à la Coop de Morges !\n"
     "\n"
     "Chère Josiane, sans toi la caisse 4 ne sera plus jamais la même. Profite bien de ton "
     "chalet à Leysin. – Frank Perrottet\n"
     "Merci pour les croissants du lundi et pour ta patience avec les nouveaux. Bonne retraite "
     "! Nadège\n"
     "Josiane Rochat-Vuilleumier, reine des inventaires, on te regrettera. Amitiés, l'équipe du "
     "dépôt (Cédric, Lorik, Baptistine)\n"
     "Je me souviens de ton premier jour, en 1994, quand tu m'as appris à remplir les rayons. "
     "Grosses bises, Ghislaine Jaquenoud\n"
     "Bonne route et à bientôt au Café du Léman pour un verre !",
     {"Josiane Rochat-Vuilleumier", "Josiane", "Frank Perrottet", "Nadège", "Cédric", "Lorik", "Baptistine", "Ghislaine Jaquenoud"},
     {"Coop de Morges", "Leysin", "Café du Léman", "Bonne retraite", "Amitiés", "Grosses bises"},
     {},
     {},
     {"32 ans", "caisse 4", "1994"}},
    {"kennel booking", "fr", 3,
     "PENSION CANINE DU BOIS JOLI – Fiche de réservation\n"
     "Propriétaire : Guérin-Pelletier Armelle\n"
     "Téléphone : 02 97 63 18 44\n"
     "Contact en cas d'urgence : Tanguy Le Berre (voisin)\n"
     "Chien : Ruby, femelle border collie, 6 ans, puce 250269811234567\n"
     "Arrivée : vendredi 10 avril 2026, 17h\n"
     "Départ : lundi 20 avril 2026, 10h\n"
     "Box : 7 (extérieur chauffé)\n"
     "Vaccins à jour : oui (carnet vu par Soizic)\n"
     "Alimentation : croquettes apportées, 2 repas par jour\n"
     "Tarif : 10 nuits x 19 € = 190 €, acompte de 60 € versé\n"
     "Remarques : Ruby a peur de l'orage, la laisser dormir avec sa couverture. Armelle "
     "appellera le mercredi.",
     {"Guérin-Pelletier Armelle", "Armelle", "Tanguy Le Berre", "Soizic"},
     {"PENSION CANINE DU BOIS JOLI", "Fiche de réservation", "Ruby", "border collie", "Vaccins", "Remarques", "Propriétaire"},
     {},
     {"02 97 63 18 44"},
     {"10 avril 2026", "20 avril 2026", "17h", "10h", "Box : 7", "10 nuits", "190", "60", "250269811234567"}},
    {"landlord e-mail", "es", 3,
     "De: Ramiro Castañeda Olmedo <ramiro.castaneda@gmail.com>\n"
     "Para: Nieves Iturbe\n"
     "Asunto: Caldera y subida del alquiler\n"
     "\n"
     "Hola Nieves:\n"
     "\n"
     "Te escribo por lo de la caldera del piso de la calle Fuencarral. El técnico de "
     "Calefacciones Arganzuela vendrá el martes 17 de marzo entre las 9:00 y las 11:00; si no "
     "puedes estar, déjale las llaves a Amparo, la portera. La reparación corre de mi cuenta.\n"
     "Por otro lado, el contrato se renueva el 1 de abril. Según el índice de referencia, la "
     "renta pasa de 950 € a 978 € al mes. Te mando el anexo firmado por correo y, cuando lo "
     "tengas, me lo devuelves con tu firma.\n"
     "Cualquier cosa me llamas al 655 481 302.\n"
     "\n"
     "Un abrazo,\n"
     "Ramiro",
     {"Ramiro Castañeda Olmedo", "Ramiro", "Nieves Iturbe", "Nieves", "Amparo"},
     {"calle Fuencarral", "Calefacciones Arganzuela", "Asunto", "Un abrazo", "Hola", "Cualquier cosa", "Según"},
     {},
     {"ramiro.castaneda@gmail.com", "655 481 302"},
     {"17 de marzo", "9:00", "11:00", "1 de abril", "950", "978"}},
    {"garage job card", "es", 3,
     "TALLERES HERMANOS PIQUERAS S.L. – ORDEN DE REPARACIÓN Nº 2026-0318\n"
     "Fecha entrada: 04/03/2026   Hora: 8:40\n"
     "Cliente: Mérida Sanz, Consuelo\n"
     "Vehículo: Seat León 1.5 TSI   Matrícula: 4821 KDF   Km: 87.412\n"
     "Recepción: Anselmo (mostrador)\n"
     "Avería declarada: ruido metálico al frenar, testigo de ABS encendido.\n"
     "Diagnóstico (mecánico: Ibai Urkiaga): pastillas delanteras al límite, sensor ABS trasero "
     "izquierdo roto.\n"
     "Trabajos:\n"
     "- Sustituir pastillas y discos delanteros ........ 186,40 €\n"
     "- Sensor ABS trasero izquierdo ..................... 74,90 €\n"
     "- Mano de obra 2,5 h x 48 € ........................ 120,00 €\n"
     "Total con IVA: 461,52 €\n"
     "Firma del cliente: conforme. Consuelo pide que la avisen por WhatsApp cuando esté listo.",
     {"Mérida Sanz, Consuelo", "Consuelo", "Anselmo", "Ibai Urkiaga"},
     {"TALLERES HERMANOS PIQUERAS S.L.", "ORDEN DE REPARACIÓN", "Seat León", "WhatsApp", "Diagnóstico", "Trabajos", "Total con IVA", "Avería declarada", "Recepción"},
     {"- Sensor ABS trasero izquierdo ..................... 74,90 €"},
     {},
     {"2026-0318", "04/03/2026", "8:40", "4821 KDF", "87.412", "186,40", "120,00", "461,52", "2,5 h"}},
    {"parent association minutes", "es", 5,
     "Asociación de Padres de Familia – Escuela Primaria Benito Juárez, Guadalajara, Jalisco\n"
     "Acta de la reunión del viernes 20 de febrero de 2026\n"
     "\n"
     "Siendo las 18:00 horas se reunieron 41 padres y madres en el patio de la escuela. "
     "Presidió la reunión la señora Guadalupe Arreola Zamudio; tomó nota el secretario, "
     "Heriberto Nava.\n"
     "Primer punto: la kermés del Día del Niño. Se acordó hacerla el sábado 25 de abril. Doña "
     "Chelo se encarga de los tamales y el profesor Eleuterio Cisneros del sonido. Se venderán "
     "boletos a 30 pesos.\n"
     "Segundo punto: el bebedero del segundo piso sigue sin funcionar. La maestra Citlali "
     "Bañuelos informó que Ferretería El Clavo ofreció la pieza a mitad de precio.\n"
     "Tercer punto: cuotas. Faltan 12 familias por pagar la cuota anual de 350 pesos.\n"
     "Sin más asuntos, se cerró la sesión a las 19:30 horas.\n"
     "Heriberto Nava, secretario",
     {"Guadalupe Arreola Zamudio", "Heriberto Nava", "Chelo", "Eleuterio Cisneros", "Citlali Bañuelos"},
     {"Asociación de Padres de Familia", "Escuela Primaria Benito Juárez", "Guadalajara", "Jalisco", "Día del Niño", "Ferretería El Clavo", "Primer punto", "Segundo punto", "Tercer punto", "Acta de la reunión"},
     {},
     {},
     {"20 de febrero de 2026", "18:00", "41", "25 de abril", "30 pesos", "12 familias", "350 pesos", "19:30"}},
    {"WhatsApp export", "es", 5,
     "14/3/26, 20:02 - Nahuel Ibarguren: che, ¿quién lleva el asado el domingo?\n"
     "14/3/26, 20:05 - Flor Quiroga: yo llevo el vacío y las morcillas, pero alguien compre "
     "carbón\n"
     "14/3/26, 20:06 - Nahuel Ibarguren: dale, el carbón lo compro en el chino de Avenida "
     "Rivadavia\n"
     "14/3/26, 20:11 - Tío Bautista: Nahuel acordate de la silla para la abuela Pocha 🙏\n"
     "14/3/26, 20:12 - Nahuel Ibarguren: sí tío, tranqui\n"
     "14/3/26, 20:30 - Flor Quiroga: ¿a qué hora? ¿13?\n"
     "14/3/26, 20:31 - Tío Bautista: 12:30 en lo de Mabel, en Ramos Mejía. Traigan vino, el "
     "Malbec de la vez pasada estaba bárbaro\n"
     "14/3/26, 20:33 - Flor Quiroga: <Multimedia omitido>\n"
     "14/3/26, 20:40 - Nahuel Ibarguren: jaja flor sos terrible",
     {"Nahuel Ibarguren", "Nahuel", "Flor Quiroga", "flor", "Bautista", "Pocha", "Mabel"},
     {"Avenida Rivadavia", "Ramos Mejía", "Malbec", "Multimedia omitido", "Tío"},
     {},
     {},
     {"14/3/26", "20:02", "20:05", "20:06", "20:11", "20:12", "20:30", "20:31", "20:33", "20:40", "12:30"}},
    {"witness statement", "es", 4,
     "DECLARACIÓN DE TESTIGO\n"
     "En Valencia, a 11 de febrero de 2026, comparece Dña. Consolación Albiñana Ferrús, con "
     "domicilio en Avinguda del Port 47, y manifiesta lo siguiente:\n"
     "Que el lunes 9 de febrero, sobre las 7:45, esperaba el autobús de la línea 19 en la "
     "parada frente a la Farmacia Llopis. Que vio cómo una furgoneta blanca de la empresa "
     "Mudanzas Peris giraba sin señalizar y golpeaba la bicicleta de un joven, que después supo "
     "que se llamaba Vicent Garrigues Mollà. Que el conductor de la furgoneta bajó, habló con "
     "el ciclista y se marchó sin dejar sus datos. Que otra señora, Amparo Soler, anotó la "
     "matrícula y se la dio a la agente.\n"
     "Que la declarante no conoce a ninguna de las partes. Leída la presente, Consolación "
     "Albiñana la encuentra conforme y la firma ante la agente Vicenta Estellés, número de "
     "placa 2318.",
     {"Consolación Albiñana Ferrús", "Consolación Albiñana", "Vicent Garrigues Mollà", "Amparo Soler", "Vicenta Estellés"},
     {"DECLARACIÓN DE TESTIGO", "Valencia", "Farmacia Llopis", "Mudanzas Peris"},
     {},
     {"Avinguda del Port 47"},
     {"11 de febrero de 2026", "9 de febrero", "7:45", "línea 19", "2318"}},
    {"tutoring invoice", "es", 2,
     "FACTURA Nº 07/2026\n"
     "Emisor: Abril Montoya Landa – Clases particulares de matemáticas y física\n"
     "NIF: 48291736K\n"
     "Cliente: familia de Hugo Sepúlveda Arce (alumno de 2º de Bachillerato)\n"
     "Periodo: febrero 2026\n"
     "\n"
     "Concepto                           Horas   Precio/h   Importe\n"
     "Clases de Matemáticas II             8       18,00     144,00\n"
     "Clases de Física                     4       18,00      72,00\n"
     "Simulacro de examen PAU (sábado)     2       15,00      30,00\n"
     "TOTAL                                                  246,00 €\n"
     "\n"
     "Forma de pago: transferencia a la cuenta ES91 2100 0418 4502 0005 1332 antes del 10 de "
     "marzo.\n"
     "Gracias, Hugo está avanzando mucho con las derivadas.",
     {"Abril Montoya Landa", "Hugo Sepúlveda Arce", "Hugo"},
     {"FACTURA", "Bachillerato", "Matemáticas II", "Física", "PAU", "Forma de pago", "Concepto", "TOTAL"},
     {},
     {"48291736K", "ES91 2100 0418 4502 0005 1332"},
     {"07/2026", "144,00", "72,00", "30,00", "246,00", "10 de marzo", "18,00", "15,00"}},
    {"wine club order", "es", 3,
     "Club de Vinos La Bodeguilla – Pedido trimestral\n"
     "Socio nº: 1147\n"
     "Nombre: Hernández de la Rasilla, Maximino\n"
     "Dirección de entrega: Calle Laurel 22, 26001 Logroño\n"
     "Teléfono: 941 27 63 08\n"
     "\n"
     "Referencia | Vino | Cajas | Precio\n"
     "RJ-204 | Viña Ardanza Reserva 2019 | 1 | 148,20\n"
     "RB-117 | Pago de Carraovejas 2021 | 1 | 196,00\n"
     "PR-031 | Clos Martinet Priorat 2018 | 1 | 231,50\n"
     "\n"
     "Nota del socio: la caja de Priorat es un regalo para mi cuñado, Saturnino Baquedano; por "
     "favor, incluyan una tarjeta. Si no estoy en casa, pueden dejarlo a Paz en el bar Casa "
     "Ubaldo, en la esquina.",
     {"Hernández de la Rasilla, Maximino", "Saturnino Baquedano", "Paz"},
     {"Club de Vinos La Bodeguilla", "Logroño", "Viña Ardanza Reserva", "Pago de Carraovejas", "Clos Martinet Priorat", "Priorat", "Casa Ubaldo", "Pedido trimestral", "Nota del socio"},
     {"RB-117 | Pago de Carraovejas 2021 | 1 | 196,00"},
     {"Calle Laurel 22", "941 27 63 08"},
     {"1147", "RJ-204", "PR-031", "148,20", "231,50", "2019", "2018"}},
    {"wedding speech", "es", 6,
     "Buenas noches a todos. Para quien no me conozca, soy Rodrigo, el hermano de la novia.\n"
     "Cuando Yaretzi me contó que se iba a casar con un tal Emiliano Villaseñor, le pregunté si "
     "era el mismo Emiliano que se perdió tres veces en el metro de la Ciudad de México el día "
     "que lo conocimos. Era él. Y aquí estamos, en la Hacienda San Gabriel, en Tlaxcala, un 14 "
     "de febrero, porque mi hermana nunca pierde la oportunidad de ser romántica.\n"
     "Quiero agradecer a mis papás, Rosario y Gilberto, por este día, y a doña Felícitas "
     "Orozco, la abuela de Emiliano, que viajó desde Mérida con 91 años y ha bailado más que "
     "nadie.\n"
     "Yaretzi, Emiliano: que nunca les falte el café de las mañanas ni la paciencia de las "
     "noches. ¡Salud por los novios!",
     {"Rodrigo", "Yaretzi", "Emiliano Villaseñor", "Emiliano", "Rosario", "Gilberto", "Felícitas Orozco"},
     {"Ciudad de México", "Hacienda San Gabriel", "Tlaxcala", "Mérida", "Buenas noches", "Salud"},
     {},
     {},
     {"14 de febrero", "91 años"}},
    {"cleaning rota notes", "es", 5,
     "Comunitat de propietaris – Carrer de Verdi 88, Barcelona\n"
     "Turnos de limpieza de la escalera, marzo\n"
     "Semana 1 (2-8): 1º 1ª, Sra. Roser Puigdollers\n"
     "Semana 2 (9-15): 2º 2ª, Oriol y Núria Tarrés\n"
     "Semana 3 (16-22): 3º 1ª, Sr. Bernat Casanovas-Terrades\n"
     "Semana 4 (23-29): ático, Wen Liping\n"
     "Notas: el cubo y la fregona están en el cuarto de contadores. Productos comprados en "
     "Mercadona, 23,75 € (ticket en el buzón de la presidenta). Núria pide que nadie deje "
     "bicicletas en el rellano. El día 19 es festivo (Sant Josep) y vienen los de Ascensores "
     "Orona a revisar el ascensor a las 10:00.",
     {"Roser Puigdollers", "Oriol", "Núria Tarrés", "Núria", "Bernat Casanovas-Terrades", "Wen Liping"},
     {"Comunitat de propietaris", "Barcelona", "Mercadona", "Sant Josep", "Ascensores Orona", "Turnos de limpieza", "Notas"},
     {},
     {"Carrer de Verdi 88"},
     {"23,75", "10:00", "Semana 1", "Semana 2", "Semana 3", "Semana 4"}},
    {"exam seating plan", "es", 7,
     "Universidad Nacional de Córdoba – Facultad de Ciencias Económicas\n"
     "Examen final de Estadística I – martes 24 de febrero, 9:00 h\n"
     "Distribución por aulas (orden alfabético por apellido):\n"
     "Aula 12 (Pabellón Argentina): ACOSTA, Brenda – ÁLVAREZ REGUEIRO, Tiziano – BENEGAS, "
     "Lourdes\n"
     "Aula 14: CASTRO, Milagros – DELFINO, Santino\n"
     "Aula Magna: del resto de la A a la Z\n"
     "Docentes a cargo: Prof. Eduardo Lanfranconi, Lic. Carolina Medeot\n"
     "Traer DNI y calculadora no programable. No se permiten celulares. Duración: 2 horas.",
     {"ACOSTA, Brenda", "ÁLVAREZ REGUEIRO, Tiziano", "BENEGAS, Lourdes", "CASTRO, Milagros", "DELFINO, Santino", "Eduardo Lanfranconi", "Carolina Medeot"},
     {"Universidad Nacional de Córdoba", "Facultad de Ciencias Económicas", "Estadística I", "Pabellón Argentina", "Aula Magna", "DNI", "Distribución por aulas"},
     {},
     {},
     {"24 de febrero", "9:00 h", "Aula 12", "Aula 14", "2 horas"}},
    {"charity trustee report", "it", 5,
     "Associazione Il Ponte ODV – Relazione del Consiglio Direttivo sull'anno 2025\n"
     "\n"
     "Cari soci,\n"
     "nel 2025 la nostra mensa di via del Pratello ha servito 18.430 pasti, il 12% in più "
     "rispetto all'anno precedente. Il merito va soprattutto ai 64 volontari coordinati da "
     "Ornella Scaramelli, che da gennaio ha preso il posto di Bruno Tassinari, ora tesoriere. "
     "Ringraziamo il Forno Calzolari per il pane di ogni mattina e la Fondazione Carisbo per il "
     "contributo di 15.000 euro alla nuova cucina.\n"
     "A giugno Bruno ha chiuso il bilancio con un avanzo di 2.318,45 euro, che proponiamo di "
     "destinare al fondo emergenze. Il revisore, dott.ssa Ivana Montanari-Bergonzoni, non ha "
     "rilevato irregolarità.\n"
     "Infine un saluto a Ermenegildo Pancaldi, socio fondatore, che quest'anno ha compiuto 90 "
     "anni e viene ancora ogni martedì a pelare le patate.\n"
     "\n"
     "Per il Consiglio, la presidente Marisa Zuffi\n"
     "Bologna, 28 febbraio 2026",
     {"Ornella Scaramelli", "Bruno Tassinari", "Bruno", "Ivana Montanari-Bergonzoni", "Ermenegildo Pancaldi", "Marisa Zuffi"},
     {"Associazione Il Ponte ODV", "Relazione del Consiglio Direttivo", "via del Pratello", "Forno Calzolari", "Fondazione Carisbo", "Bologna", "Cari soci", "Infine"},
     {},
     {},
     {"2025", "18.430", "12%", "64 volontari", "15.000 euro", "2.318,45", "90 anni", "28 febbraio 2026"}},
    {"solicitor's letter", "it", 3,
     "Studio Legale Avv. Ferrucci & Associati\n"
     "Corso Magenta 56, 20123 Milano – tel. 02 4851 7730 – segreteria@studioferrucci.it\n"
     "\n"
     "Milano, 3 marzo 2026\n"
     "\n"
     "Raccomandata A/R\n"
     "Gent.mo Sig. Ettore Brambillasca\n"
     "Via Vittorio Veneto 9, Sesto San Giovanni\n"
     "\n"
     "Oggetto: canoni di locazione non corrisposti – immobile di Viale Monza\n"
     "\n"
     "Egregio Signore,\n"
     "scrivo in nome e per conto della mia assistita, Sig.ra Loredana Cazzaniga, proprietaria "
     "dell'appartamento da Lei condotto in locazione. Risultano non pagati i canoni di novembre "
     "e dicembre 2025 e gennaio 2026, per complessivi 2.850,00 euro.\n"
     "La invito a versare tale somma entro 15 giorni dal ricevimento della presente sul conto "
     "IT60 X054 2811 1010 0000 0123 456, intestato alla mia assistita. In mancanza, sarò "
     "costretto ad avviare la procedura di sfratto per morosità.\n"
     "\n"
     "Distinti saluti\n"
     "Avv. Raffaele Ferrucci",
     {"Ettore Brambillasca", "Loredana Cazzaniga", "Raffaele Ferrucci"},
     {"Studio Legale Avv. Ferrucci & Associati", "Milano", "Sesto San Giovanni", "Viale Monza", "Raccomandata", "Oggetto", "Egregio Signore", "Distinti saluti"},
     {},
     {"Corso Magenta 56", "02 4851 7730", "segreteria@studioferrucci.it", "Via Vittorio Veneto 9", "IT60 X054 2811 1010 0000 0123 456"},
     {"3 marzo 2026", "2.850,00", "15 giorni", "2025"}},
    {"care home visit log", "it", 8,
     "RSA Villa Serena – Torino – Registro visite, nucleo B\n"
     "Data | Ospite | Visitatore | Entrata | Uscita | Note\n"
     "07/03 | Bertola Agnese (camera 21) | figlio Gianpiero | 15:10 | 16:30 | portati biscotti, "
     "ok dieta\n"
     "07/03 | Chiabrando Ugo (camera 24) | nipote Sveva Chiabrando | 16:00 | 17:05 | \n"
     "08/03 | Bertola Agnese (camera 21) | amica Piera Gribaudo | 10:30 | 11:15 | Festa della "
     "Donna, mimosa\n"
     "08/03 | Rolando Ines (camera 19) | marito Aldo | 14:00 | 18:00 | pranzo di domenica "
     "insieme\n"
     "Annotazioni dell'operatrice (Faith Ezeudu-Rinaldi): la signora Agnese era serena, ha "
     "chiesto di Gianpiero due volte dopo che era uscito.",
     {"Bertola Agnese", "Agnese", "Gianpiero", "Chiabrando Ugo", "Sveva Chiabrando", "Piera Gribaudo", "Rolando Ines", "Aldo", "Faith Ezeudu-Rinaldi"},
     {"RSA Villa Serena", "Torino", "Registro visite", "Festa della Donna", "Annotazioni"},
     {},
     {},
     {"07/03", "08/03", "camera 21", "camera 24", "camera 19", "15:10", "16:30", "16:00", "17:05", "10:30", "11:15", "14:00", "18:00"}},
    {"band setlist e-mail", "it", 4,
     "Da: Pasquale Esposito Capuano <pasqui.bassista@libero.it>\n"
     "A: I Sottovoce\n"
     "Oggetto: scaletta sabato al Cantina Partenope\n"
     "\n"
     "Guagliù,\n"
     "ecco la scaletta per sabato 21 marzo. Soundcheck alle 19:30, si suona alle 22:00.\n"
     "1. Napul'è (Pino Daniele)\n"
     "2. Tammurriata nera\n"
     "3. Luna rossa\n"
     "4. Il nostro pezzo nuovo, Vico Lungo\n"
     "5. Quanno chiove\n"
     "Nunzia, tu attacchi da sola la terza, solo voce e chitarra. Ciro porta il cajón perché la "
     "batteria non entra sul palco. Gennarino De Simone vuole registrare tutto con il telefono, "
     "ditegli di sì. Il cachet è 300 euro, li dividiamo in quattro.\n"
     "Pasquale",
     {"Pasquale Esposito Capuano", "Pasquale", "Nunzia", "Ciro", "Gennarino De Simone"},
     {"I Sottovoce", "Cantina Partenope", "Napul'è", "Pino Daniele", "Tammurriata nera", "Luna rossa", "Vico Lungo", "Quanno chiove", "Soundcheck", "Oggetto"},
     {"2. Tammurriata nera", "3. Luna rossa", "5. Quanno chiove"},
     {"pasqui.bassista@libero.it"},
     {"21 marzo", "19:30", "22:00", "300 euro"}},
    {"jury summons", "it", 1,
     "CORTE D'ASSISE DI ROMA\n"
     "Convocazione del giudice popolare\n"
     "\n"
     "Alla Sig.ra PETRUCCIOLI Ada Maria\n"
     "nata a Velletri il 12/05/1979\n"
     "\n"
     "La S.V., estratta a sorte dagli albi dei giudici popolari per il biennio 2026-2027, è "
     "convocata per l'udienza del giorno 13 aprile 2026, ore 9:30, presso l'aula bunker del "
     "Foro Italico, piazzale Clodio.\n"
     "La S.V. dovrà presentarsi munita di documento di identità. L'assenza ingiustificata "
     "comporta una sanzione pecuniaria. Eventuali motivi di impedimento vanno comunicati alla "
     "Cancelleria entro 5 giorni.\n"
     "Per informazioni: Cancelleria della Corte d'Assise, stanza 108, dal lunedì al venerdì "
     "dalle 9:00 alle 12:00.\n"
     "\n"
     "Il Cancelliere",
     {"PETRUCCIOLI Ada Maria"},
     {"CORTE D'ASSISE DI ROMA", "Velletri", "Foro Italico", "piazzale Clodio", "Cancelleria della Corte d'Assise", "Cancelleria", "Il Cancelliere", "Convocazione del giudice popolare"},
     {},
     {},
     {"12/05/1979", "2026-2027", "13 aprile 2026", "9:30", "5 giorni", "stanza 108", "9:00", "12:00"}},
    {"swimming course enrolment form", "it", 3,
     "Piscina Comunale Lido di Lugano – Iscrizione corsi di nuoto 2026\n"
     "Cognome del bambino: Cattaneo-Bernasconi\n"
     "Nome: Leandro\n"
     "Data di nascita: 18.07.2018\n"
     "Corso: Delfini (livello 2), sabato 10:00-10:45\n"
     "Genitore / responsabile: Moira Bernasconi\n"
     "Telefono: 091 923 48 17\n"
     "E-mail: moira.bernasconi@bluewin.ch\n"
     "Allergie o problemi di salute: asma lieve, ha sempre con sé lo spray\n"
     "Autorizzo il ritiro del bambino da parte di: Aurelio Cattaneo (nonno)\n"
     "Quota: CHF 180.– per 12 lezioni, pagata allo sportello\n"
     "Firma: M. Bernasconi",
     {"Cattaneo-Bernasconi", "Leandro", "Moira Bernasconi", "Aurelio Cattaneo", "M. Bernasconi"},
     {"Piscina Comunale Lido di Lugano", "Delfini", "Iscrizione corsi di nuoto", "Allergie", "Firma", "Quota"},
     {},
     {"091 923 48 17", "moira.bernasconi@bluewin.ch"},
     {"18.07.2018", "10:00-10:45", "180", "12 lezioni", "livello 2"}},
    {"building site diary", "it", 4,
     "Giornale dei lavori – Ristrutturazione palazzina di Salita San Nicola, Genova\n"
     "Impresa: Edilizia Parodi & Figli s.r.l. – Direttore dei lavori: arch. Ottavia Repetto\n"
     "\n"
     "Lunedì 2 marzo – Tempo: pioggia. Sospesi i lavori sul tetto. Il capocantiere Gerolamo "
     "Canepa fa smontare il ponteggio lato mare per controllo. Consegna di 40 sacchi di malta "
     "dalla ditta Colorificio Ligure.\n"
     "Martedì 3 marzo – Sereno. Rifacimento del solaio al secondo piano. Sopralluogo dell'arch. "
     "Repetto alle 11:00: chiede di rinforzare la trave sopra il vano scala.\n"
     "Mercoledì 4 marzo – Vento forte. Canepa ferma la gru alle 14:30. L'elettricista, Marco "
     "Aurelio Bisio, posa le canaline al primo piano.\n"
     "Giovedì 5 marzo – La condomina del civico accanto, signora Clelia Traverso, segnala "
     "polvere sul suo balcone. Messa una rete in più.",
     {"Ottavia Repetto", "Repetto", "Gerolamo Canepa", "Canepa", "Marco Aurelio Bisio", "Clelia Traverso"},
     {"Giornale dei lavori", "Salita San Nicola", "Genova", "Edilizia Parodi & Figli", "Colorificio Ligure", "Sereno", "Vento forte", "Tempo"},
     {},
     {},
     {"2 marzo", "3 marzo", "4 marzo", "5 marzo", "40 sacchi", "11:00", "14:30"}},
    {"reference letter", "it", 2,
     "Università degli Studi di Padova – Dipartimento di Biologia\n"
     "\n"
     "Padova, 16 gennaio 2026\n"
     "\n"
     "Lettera di referenze\n"
     "\n"
     "Con la presente dichiaro di conoscere la dott.ssa Chiara Zanovello dal 2021, quando ha "
     "seguito il mio corso di Ecologia delle acque interne, e di averla poi seguita come "
     "relatrice nella tesi magistrale sulle diatomee del Lago di Garda, discussa con 110 e "
     "lode.\n"
     "Durante il tirocinio presso l'ARPA Veneto la dott.ssa Zanovello ha dimostrato autonomia, "
     "precisione nel campionamento e grande disponibilità verso i colleghi. Parla correntemente "
     "inglese e tedesco e ha presentato un poster al congresso della Società Italiana di "
     "Ecologia a Trento.\n"
     "La raccomando senza riserve per il dottorato presso l'Eawag di Dübendorf.\n"
     "\n"
     "Prof.ssa Rosanna Bortolin Menegazzo",
     {"Chiara Zanovello", "Zanovello", "Rosanna Bortolin Menegazzo"},
     {"Università degli Studi di Padova", "Dipartimento di Biologia", "Padova", "Ecologia delle acque interne", "Lago di Garda", "ARPA Veneto", "Società Italiana di Ecologia", "Trento", "Eawag", "Dübendorf", "Lettera di referenze"},
     {},
     {},
     {"16 gennaio 2026", "2021", "110 e lode"}},
    {"Slack JSON export", "it", 3,
     "[\n"
     "  {\"type\": \"message\", \"user\": \"U04LK2\", \"user_name\": \"tommaso.galletti\", \"ts\": "
     "\"1741600321.000200\",\n"
     "   \"text\": \"Buongiorno! Il deploy di ieri sera è andato, ma il modulo fatture di "
     "Cartoleria Rossini dà errore 500\"},\n"
     "  {\"type\": \"message\", \"user\": \"U02QX9\", \"user_name\": \"viola.frosini\", \"ts\": "
     "\"1741600480.000300\",\n"
     "   \"text\": \"@tommaso.galletti guardo io, probabilmente è la migrazione 0042. Duccio "
     "l'aveva segnalato venerdì\"},\n"
     "  {\"type\": \"message\", \"user\": \"U07ZT1\", \"user_name\": \"duccio.bartolozzi\", \"ts\": "
     "\"1741601102.000100\",\n"
     "   \"text\": \"confermo, manca la colonna iva_ridotta. Viola se vuoi ti passo lo script, ci "
     "metto 10 minuti\"},\n"
     "  {\"type\": \"message\", \"user\": \"U04LK2\", \"user_name\": \"tommaso.galletti\", \"ts\": "
     "\"1741601250.000400\",\n"
     "   \"text\": \"Grazie a tutti, avviso io il cliente in Via dei Calzaiuoli. Pranzo da "
     "Trattoria Sostanza alle 13?\"}\n"
     "]",
     {"tommaso.galletti", "viola.frosini", "Duccio", "duccio.bartolozzi", "Viola"},
     {"Cartoleria Rossini", "Via dei Calzaiuoli", "Trattoria Sostanza", "Buongiorno", "Grazie"},
     {},
     {},
     {"1741600321.000200", "1741600480.000300", "1741601102.000100", "1741601250.000400", "500", "0042", "10 minuti"}},
    {"maternity visit schedule", "nl", 8,
     "Kraamvisite bij Tjitske en Joris – welkom kleine Siebe!\n"
     "Siebe is geboren op 2 maart om 4:17 uur, 3420 gram en 51 cm. Moeder en kind maken het "
     "goed.\n"
     "We willen graag rust, dus plan je bezoek via deze lijst en blijf maximaal een uur.\n"
     "Zaterdag 7 maart, 14:00: opa Harm en oma Grietje Veenstra-Dijkhuis\n"
     "Zaterdag 7 maart, 16:00: tante Wietske met de tweeling\n"
     "Zondag 8 maart, 11:00: Wessel Ooijevaar en Roosmarijn de Vlieger (collega's van Joris bij "
     "Bouwbedrijf Heijmans)\n"
     "Zondag 8 maart, 15:00: nog vrij\n"
     "Beschuit met muisjes staat klaar. De kraamverzorgster van Kraamzorg De Wieg komt tot en "
     "met 10 maart elke ochtend. Cadeautip: geen knuffels meer, liever een maaltijd uit de "
     "vriezer!",
     {"Tjitske", "Joris", "Siebe", "Harm", "Grietje Veenstra-Dijkhuis", "Wietske", "Wessel Ooijevaar", "Roosmarijn de Vlieger"},
     {"Kraamvisite", "Bouwbedrijf Heijmans", "Kraamzorg De Wieg", "Beschuit met muisjes", "Cadeautip"},
     {"Zondag 8 maart, 15:00: nog vrij"},
     {},
     {"2 maart", "4:17", "3420 gram", "51 cm", "7 maart, 14:00", "7 maart, 16:00", "8 maart, 11:00", "10 maart"}},
    {"student house chore list", "nl", 5,
     "Huis Oudegracht 212bis – takenlijst week 10 t/m 13\n"
     "\n"
     "Week | Keuken | Badkamer | Vuilnis & glasbak | Boodschappen gezamenlijk\n"
     "10 | Jelmer | Noor | Thijs | Yasmina\n"
     "11 | Noor | Thijs | Yasmina | Jelmer\n"
     "12 | Thijs | Yasmina | Jelmer | Noor\n"
     "13 | Yasmina | Jelmer | Noor | Thijs\n"
     "\n"
     "Afspraken: pot gaat naar 8 euro per week (Albert Heijn wordt duurder). Groene bak staat "
     "dinsdag aan de weg. Thijs is in week 12 op tentamenreis naar Leuven, dus Jelmer ruilt. "
     "Huisvergadering donderdag 19 maart om 21:00 in de keuken, met bier van Brouwerij de "
     "Molen. Huisoudste: Noor van Leeuwaarden-Sprang.",
     {"Jelmer", "Noor van Leeuwaarden-Sprang", "Noor", "Thijs", "Yasmina"},
     {"Huis Oudegracht", "Albert Heijn", "Leuven", "Brouwerij de Molen", "Afspraken", "Huisvergadering", "Groene bak", "Keuken", "Badkamer"},
     {},
     {},
     {"8 euro", "19 maart", "21:00"}},
    {"gym cancellation letter", "nl", 1,
     "Evelien Brouwers-Kamphuis\n"
     "Paterswoldseweg 143\n"
     "9727 BL Groningen\n"
     "evelien.bk@ziggo.nl\n"
     "\n"
     "Aan: Fitnesscentrum PowerHouse Groningen, afdeling Ledenadministratie\n"
     "\n"
     "Groningen, 9 februari 2026\n"
     "\n"
     "Betreft: opzegging lidmaatschap, lidnummer 558104\n"
     "\n"
     "Geachte heer, mevrouw,\n"
     "\n"
     "Hierbij zeg ik mijn lidmaatschap op per 1 april 2026, met inachtneming van de "
     "opzegtermijn van één maand. Ik verhuis naar Utrecht. Wilt u de automatische incasso van "
     "34,95 euro per maand stopzetten en de opzegging schriftelijk bevestigen? Mijn "
     "rekeningnummer is NL98 RABO 0316 2874 52.\n"
     "\n"
     "Met vriendelijke groet,\n"
     "Evelien Brouwers-Kamphuis",
     {"Evelien Brouwers-Kamphuis"},
     {"Fitnesscentrum PowerHouse Groningen", "Ledenadministratie", "Groningen", "Utrecht", "Betreft", "Geachte heer", "Met vriendelijke groet", "Hierbij"},
     {},
     {"Paterswoldseweg 143", "evelien.bk@ziggo.nl", "NL98 RABO 0316 2874 52"},
     {"9 februari 2026", "558104", "1 april 2026", "34,95"}},
    {"Matrix log", "nl", 4,
     "[2026-03-11 19:02] <maarten.de.smedt> goeienavond, is er iemand in de space? de "
     "3D-printer van Hackerspace Gent hapert weer\n"
     "[2026-03-11 19:04] <elise_vercruysse> ja, ik ben er. Wout heeft gisteren het hotend "
     "vervangen\n"
     "[2026-03-11 19:05] <maarten.de.smedt> ah, dan ligt het aan mijn filament van Action denk "
     "ik\n"
     "[2026-03-11 19:07] <wout> nee, ik heb de temperatuur op 215 gezet, probeer eens 205\n"
     "[2026-03-11 19:09] <elise_vercruysse> en niet vergeten: vrijdag 13 maart Repair Café in "
     "de Vooruit, 14u tot 17u\n"
     "[2026-03-11 19:10] <wout> ik breng soldeerbouten mee. kan Maarten de flyers ophalen bij "
     "Drukkerij Vanderhaeghe?\n"
     "[2026-03-11 19:12] <maarten.de.smedt> doe ik. wie sluit vanavond af? Lowie Cnudde had de "
     "sleutel\n"
     "[2026-03-11 19:13] <elise_vercruysse> ik sluit af om 23u",
     {"maarten.de.smedt", "elise_vercruysse", "Wout", "wout", "Maarten", "Lowie Cnudde"},
     {"Hackerspace Gent", "Action", "Repair Café", "Vooruit", "Drukkerij Vanderhaeghe"},
     {},
     {},
     {"2026-03-11", "19:02", "19:04", "19:05", "19:07", "19:09", "19:10", "19:12", "19:13", "215", "205", "13 maart", "14u", "17u", "23u"}},
    {"parent-teacher meeting notes", "nl", 5,
     "Oudercontact 2e trimester – Basisschool De Regenboog, Mechelen\n"
     "Leerling: Lander Verbruggen (5de leerjaar, klas van juf Hilde)\n"
     "Aanwezig: mama Katrien Goetghebeur, papa Dries Verbruggen\n"
     "Datum: dinsdag 24 februari, 16u45\n"
     "\n"
     "Rekenen gaat goed, 78% op de toets van de kommagetallen. Spelling blijft moeilijk: Lander "
     "haast zich en vergeet de d/t-regels. Juf Hilde raadt aan om thuis tien minuten per dag te "
     "oefenen met Bingel.\n"
     "Sociaal: hij speelt veel met de jongens van de voetbalclub KV Mechelen, soms wat te wild "
     "op de speelplaats.\n"
     "Afspraak: zorgleerkracht Marjolein Van Acker neemt contact op na de krokusvakantie. "
     "Volgend oudercontact in juni.",
     {"Lander Verbruggen", "Lander", "Hilde", "Katrien Goetghebeur", "Dries Verbruggen", "Marjolein Van Acker"},
     {"Oudercontact", "Basisschool De Regenboog", "Mechelen", "Bingel", "KV Mechelen", "krokusvakantie", "Rekenen", "Spelling", "Sociaal", "Afspraak"},
     {},
     {},
     {"24 februari", "16u45", "78%"}},
    {"change-of-address card", "nl", 4,
     "Wij zijn verhuisd!\n"
     "\n"
     "Na twaalf jaar in Amsterdam-Noord wonen Hendrikje de Boer, Youssef el Amrani en onze "
     "dochter Floor vanaf 1 maart in Zaandam. Ons nieuwe adres is Westzijde 87, 1506 EA "
     "Zaandam. Het vaste nummer is opgezegd; Hendrikje blijft bereikbaar op 06 41 27 93 58.\n"
     "Kom gerust langs voor een kop koffie. Op zaterdag 28 maart houden we vanaf 15:00 een open "
     "huis, met hapjes van Traiteur Van Dam en de Zaanse mosterd van oom Gerben.\n"
     "Groetjes van ons drieën (en van poes Dikkie)",
     {"Hendrikje de Boer", "Hendrikje", "Youssef el Amrani", "Floor", "Gerben"},
     {"Amsterdam-Noord", "Zaandam", "Traiteur Van Dam", "Zaanse mosterd", "Dikkie", "Groetjes", "Wij zijn verhuisd"},
     {},
     {"Westzijde 87", "06 41 27 93 58"},
     {"1 maart", "28 maart", "15:00"}},
    {"property tax objection", "nl", 2,
     "Aan de heffingsambtenaar van de gemeente Haarlem\n"
     "Postbus 511, 2003 PB Haarlem\n"
     "\n"
     "Betreft: bezwaar tegen WOZ-beschikking 2026, aanslagnummer 6021.44.7730\n"
     "\n"
     "Geachte heer, mevrouw,\n"
     "\n"
     "Namens mijzelf en mijn echtgenoot, Arjen Kuipers, maak ik bezwaar tegen de WOZ-waarde van "
     "onze woning aan de Kleverparkweg, vastgesteld op 612.000 euro. Vergelijkbare woningen in "
     "de straat zijn in 2025 verkocht voor 545.000 en 561.000 euro, zoals blijkt uit de "
     "gegevens van het Kadaster. Bovendien heeft onze woning nog enkel glas en een "
     "funderingsprobleem, vastgesteld door Bouwkundig Bureau Spaarnestad.\n"
     "Ik verzoek u de waarde te verlagen naar 550.000 euro en de gemeente te vragen om een "
     "taxatieverslag.\n"
     "\n"
     "Met vriendelijke groet,\n"
     "Hillegonda Kuipers-Talsma",
     {"Arjen Kuipers", "Hillegonda Kuipers-Talsma"},
     {"gemeente Haarlem", "Haarlem", "WOZ", "Kleverparkweg", "Kadaster", "Bouwkundig Bureau Spaarnestad", "Betreft", "Met vriendelijke groet"},
     {},
     {},
     {"6021.44.7730", "612.000 euro", "545.000", "561.000 euro", "550.000 euro", "2025", "Postbus 511"}},
    {"RIS bibliography export", "nl", 5,
     "TY  - JOUR\n"
     "AU  - Wijnbergen, Sietske\n"
     "AU  - Claes, Jan-Baptist\n"
     "AU  - Hamelink, T.\n"
     "TI  - Zwerfafval langs de Schelde: een burgerwetenschapsproject\n"
     "JO  - Tijdschrift voor Milieukunde\n"
     "PY  - 2024\n"
     "VL  - 38\n"
     "SP  - 112\n"
     "EP  - 129\n"
     "KW  - plastic\n"
     "KW  - Antwerpen\n"
     "ER  - \n"
     "TY  - BOOK\n"
     "AU  - Dekkers-Oudshoorn, Marijke\n"
     "AU  - van der Gaag, Hessel\n"
     "TI  - Waterschappen in de Gouden Eeuw\n"
     "PB  - Uitgeverij Verloren\n"
     "CY  - Hilversum\n"
     "PY  - 2019\n"
     "SN  - 9789087048812\n"
     "ER  - ",
     {"Wijnbergen, Sietske", "Claes, Jan-Baptist", "Hamelink, T.", "Dekkers-Oudshoorn, Marijke", "van der Gaag, Hessel"},
     {"Tijdschrift voor Milieukunde", "Schelde", "Antwerpen", "Waterschappen in de Gouden Eeuw", "Uitgeverij Verloren", "Hilversum"},
     {},
     {},
     {"2024", "2019", "9789087048812", "112", "129"}},
    {"carpool schedule", "nl", 6,
     "Carpool KHC Dragons U12 – uitwedstrijden voorjaar\n"
     "Vertrek altijd aan de parking van de Sporthal Boechout, een half uur voor de "
     "aanvangstijd.\n"
     "za 7/3 – tegen Royal Daring in Brussel (10u30) – rijden: Ward Peeters, Els Moens\n"
     "za 21/3 – tegen Braxgata in Boom (9u) – rijden: Koen Wauters-Maes, Chantal Dierickx\n"
     "za 4/4 – tegen Beerschot in Kontich (11u15) – rijden: Els Moens, Gert Janssens\n"
     "Wie niet kan, ruilt zelf en laat het weten in de groep. Elke auto neemt max. 4 kinderen "
     "mee, met stoelverhoger. Ward heeft een busje, dus hij neemt de sticks en de "
     "keepersuitrusting mee. Pasen: geen wedstrijd.\n"
     "Vragen? Teammanager Ann-Sofie Brabants.",
     {"Ward Peeters", "Ward", "Els Moens", "Koen Wauters-Maes", "Chantal Dierickx", "Gert Janssens", "Ann-Sofie Brabants"},
     {"KHC Dragons", "Sporthal Boechout", "Royal Daring", "Brussel", "Braxgata", "Boom", "Beerschot", "Kontich", "Pasen", "Vragen"},
     {},
     {},
     {"7/3", "21/3", "4/4", "10u30", "9u", "11u15", "max. 4"}},
    {"party invitation", "pl", 4,
     "Kochani!\n"
     "\n"
     "Zapraszamy na osiemnastkę naszej Zosi, czyli Zofii Wierzbickiej-Grzelak, w sobotę 18 "
     "kwietnia 2026 o godz. 19:00 w restauracji Pod Złotą Gruszą przy ulicy Długiej w Gdańsku. "
     "Będzie kolacja, tort od Cukierni Sowa i DJ do białego rana.\n"
     "Prosimy o potwierdzenie przybycia do 31 marca u mamy Zosi, Lucyny, pod numerem 601 284 "
     "973. Dziadek Czesław jedzie z Olsztyna pociągiem, więc gdyby ktoś z Warszawy mógł go "
     "zabrać autem, dajcie znać Przemkowi.\n"
     "Dress code: elegancko, ale wygodne buty mile widziane!\n"
     "\n"
     "Lucyna i Przemysław Grzelak",
     {"Zosi", "Zofii Wierzbickiej-Grzelak", "Lucyny", "Lucyna", "Czesław", "Przemkowi", "Przemysław Grzelak"},
     {"Pod Złotą Gruszą", "ulicy Długiej", "Gdańsku", "Cukierni Sowa", "Olsztyna", "Warszawy", "Kochani", "Dress code"},
     {},
     {"601 284 973"},
     {"18 kwietnia 2026", "19:00", "31 marca"}},
    {"physiotherapy treatment plan", "pl", 2,
     "Centrum Rehabilitacji Ruch – Kraków, ul. Wielicka\n"
     "PLAN TERAPII\n"
     "Pacjent: Chmielowiec Teodozjusz, lat 58\n"
     "Rozpoznanie: stan po rekonstrukcji więzadła krzyżowego przedniego kolana lewego (operacja "
     "12.01.2026, Szpital im. Jana Pawła II)\n"
     "Fizjoterapeuta prowadzący: mgr Kinga Pastuszak-Leń\n"
     "Zalecenia:\n"
     "1. Ćwiczenia izometryczne mięśnia czworogłowego, 3 x 15 powtórzeń dziennie\n"
     "2. Rower stacjonarny bez obciążenia, 10 minut\n"
     "3. Krioterapia miejscowa po każdej sesji\n"
     "Wizyty: poniedziałki i czwartki, 8:30, gabinet nr 6. Kolejna ocena 9 marca. Pan "
     "Teodozjusz ma nie prowadzić samochodu do odwołania.",
     {"Chmielowiec Teodozjusz", "Kinga Pastuszak-Leń", "Teodozjusz"},
     {"Centrum Rehabilitacji Ruch", "Kraków", "ul. Wielicka", "Szpital im. Jana Pawła II", "PLAN TERAPII", "Rozpoznanie", "Zalecenia", "Wizyty"},
     {"1. Ćwiczenia izometryczne mięśnia czworogłowego, 3 x 15 powtórzeń dziennie", "2. Rower stacjonarny bez obciążenia, 10 minut", "3. Krioterapia miejscowa po każdej sesji"},
     {},
     {"lat 58", "12.01.2026", "8:30", "gabinet nr 6", "9 marca"}},
    {"garage rental agreement", "pl", 2,
     "UMOWA NAJMU MIEJSCA GARAŻOWEGO nr 3/2026\n"
     "\n"
     "zawarta w Poznaniu dnia 2 marca 2026 r. pomiędzy:\n"
     "Wynajmującym: Henryk Szulc-Dębiński, zam. ul. Głogowska 118/4, Poznań\n"
     "a Najemcą: Maria Magdalena Kuropatwa, tel. 512 730 448, e-mail: mm.kuropatwa@onet.pl\n"
     "\n"
     "§ 1. Przedmiotem najmu jest miejsce garażowe nr 17 w hali podziemnej budynku przy ul. "
     "Hetmańskiej.\n"
     "§ 2. Czynsz wynosi 280 zł miesięcznie, płatny do 10. dnia każdego miesiąca na rachunek "
     "PL61 1090 1014 0000 0712 1981 2874.\n"
     "§ 3. Najemca otrzymuje 2 piloty do bramy. Kaucja: 500 zł.\n"
     "§ 4. Umowa zostaje zawarta na czas nieokreślony z miesięcznym okresem wypowiedzenia.\n"
     "\n"
     "Wynajmujący: H. Szulc-Dębiński        Najemca: M. M. Kuropatwa",
     {"Henryk Szulc-Dębiński", "Maria Magdalena Kuropatwa", "H. Szulc-Dębiński", "M. M. Kuropatwa"},
     {"UMOWA NAJMU MIEJSCA GARAŻOWEGO", "Poznaniu", "Poznań", "ul. Hetmańskiej", "Wynajmującym", "Najemcą", "Kaucja"},
     {"§ 4. Umowa zostaje zawarta na czas nieokreślony z miesięcznym okresem wypowiedzenia."},
     {"ul. Głogowska 118/4", "512 730 448", "mm.kuropatwa@onet.pl", "PL61 1090 1014 0000 0712 1981 2874"},
     {"3/2026", "2 marca 2026", "nr 17", "280 zł", "500 zł"}},
    {"course attendance CSV", "pl", 6,
     "Kurs pierwszej pomocy – Polski Czerwony Krzyż, Oddział Lublin\n"
     "lp;nazwisko;imię;zajęcia 1 (7.03);zajęcia 2 (14.03);egzamin;uwagi\n"
     "1;Jabłońska;Genowefa;obecna;obecna;zaliczony;\n"
     "2;Sobieraj-Hall;Kajetan;obecny;nieobecny;zaliczony;odrobił 21.03\n"
     "3;Mazurkiewicz;Bogna;obecna;obecna;zaliczony;\n"
     "4;Rose;Amelia;obecna;obecna;niezaliczony;poprawka w kwietniu\n"
     "5;Żmuda;Bogumił;obecny;obecny;zaliczony;ratownik OSP Świdnik\n"
     "Instruktor: Lech Ostrowidzki. Certyfikaty do odbioru w sekretariacie od 1 kwietnia.",
     {"Jabłońska", "Genowefa", "Sobieraj-Hall", "Kajetan", "Mazurkiewicz", "Bogna", "Rose", "Amelia", "Żmuda", "Bogumił", "Lech Ostrowidzki"},
     {"Polski Czerwony Krzyż", "Lublin", "OSP Świdnik", "Kurs pierwszej pomocy", "Instruktor", "Certyfikaty"},
     {},
     {},
     {"7.03", "14.03", "21.03", "1 kwietnia"}},
    {"fishing club catch log", "pl", 5,
     "Koło PZW nr 14 „Leszcz” – Rejestr połowów, zbiornik Sulejów\n"
     "data | wędkarz | gatunek | długość | waga | uwagi\n"
     "01.03 | Marczak Ryszard | sandacz | 58 cm | 2,1 kg | wypuszczony\n"
     "01.03 | Wójcicki-Banks Fryderyk | okoń | 31 cm | 0,45 kg | \n"
     "08.03 | Marczak Ryszard | szczupak | 74 cm | 3,8 kg | zabrany, zgodnie z regulaminem\n"
     "08.03 | Sędziak Leokadia | płoć | 22 cm | 0,2 kg | \n"
     "15.03 | Krupa Bronisław | leszcz | 46 cm | 1,6 kg | na kukurydzę ze sklepu Wędkarz24\n"
     "Uwagi skarbnika (Teofil Gąsiorek): składka roczna 120 zł, płatna do końca marca. Zawody o "
     "Puchar Wójta Gminy Sulejów odbędą się 3 maja.",
     {"Marczak Ryszard", "Wójcicki-Banks Fryderyk", "Sędziak Leokadia", "Krupa Bronisław", "Teofil Gąsiorek"},
     {"Koło PZW", "Rejestr połowów", "Sulejów", "Wędkarz24", "Puchar Wójta Gminy Sulejów", "Leszcz"},
     {},
     {},
     {"01.03", "08.03", "15.03", "58 cm", "31 cm", "74 cm", "22 cm", "46 cm", "2,1 kg", "0,45 kg", "3,8 kg", "0,2 kg", "1,6 kg", "120 zł", "3 maja", "nr 14"}},
    {"shop complaint letter", "pl", 1,
     "Wrocław, 23 lutego 2026 r.\n"
     "\n"
     "Alicja Grace Nowacka-Pietrzyk\n"
     "ul. Legnicka 65/12\n"
     "54-203 Wrocław\n"
     "\n"
     "Sklep internetowy Domowe AGD Sp. z o.o.\n"
     "\n"
     "REKLAMACJA\n"
     "\n"
     "Dnia 2 lutego 2026 r. kupiłam w Państwa sklepie odkurzacz Zelmer ZVC425 (zamówienie nr "
     "AG-773014) za 649,00 zł. Po dwóch tygodniach używania urządzenie przestało się włączać, a "
     "z silnika czuć zapach spalenizny.\n"
     "Na podstawie przepisów o niezgodności towaru z umową żądam wymiany odkurzacza na nowy, a "
     "jeśli to niemożliwe, zwrotu pieniędzy. Urządzenie mogę wysłać kurierem InPost na Państwa "
     "koszt.\n"
     "Proszę o odpowiedź w ciągu 14 dni na adres alicja.np@wp.pl.\n"
     "\n"
     "Z poważaniem\n"
     "Alicja Nowacka-Pietrzyk",
     {"Alicja Grace Nowacka-Pietrzyk", "Alicja Nowacka-Pietrzyk"},
     {"Wrocław", "Sklep internetowy Domowe AGD", "Zelmer", "InPost", "REKLAMACJA", "Z poważaniem"},
     {},
     {"ul. Legnicka 65/12", "alicja.np@wp.pl"},
     {"23 lutego 2026", "2 lutego 2026", "ZVC425", "AG-773014", "649,00", "14 dni"}},
    {"kindergarten parent duty roster", "pl", 9,
     "Przedszkole Samorządowe nr 7 „Wesoła Ciuchcia” w Rzeszowie – grupa Biedronki\n"
     "Dyżury rodziców przy wyjściu do teatru i na basen, marzec:\n"
     "- 5 marca, Teatr Maska, „Calineczka”: mama Hani (Wioletta Stępień), tata Kuby (Bill "
     "Dobrowolski)\n"
     "- 12 marca, basen ROSiR: babcia Frania Ostrowska oraz tata Oliwki, Marek Łazarz\n"
     "- 26 marca, wycieczka do Muzeum Dobranocek: pani Joy Kamińska-Bielecka\n"
     "Zbiórka zawsze o 8:45 w szatni. Dzieci muszą mieć podpisane worki i drugie śniadanie. "
     "Koszt biletów do teatru: 18 zł od dziecka, zbiera pani Wioletta. Dziękujemy! "
     "Wychowawczyni, p. Teresa Gil",
     {"Wioletta Stępień", "Wioletta", "Bill Dobrowolski", "Frania Ostrowska", "Marek Łazarz", "Joy Kamińska-Bielecka", "Teresa Gil", "Hani", "Kuby", "Oliwki"},
     {"Przedszkole Samorządowe", "Wesoła Ciuchcia", "Rzeszowie", "Biedronki", "Teatr Maska", "Calineczka", "ROSiR", "Muzeum Dobranocek", "Dziękujemy"},
     {},
     {},
     {"5 marca", "12 marca", "26 marca", "8:45", "18 zł", "nr 7"}},
    {"cover letter", "pl", 2,
     "Katowice, 4 marca 2026 r.\n"
     "\n"
     "Szanowna Pani Dyrektor,\n"
     "\n"
     "w odpowiedzi na ogłoszenie opublikowane na portalu Pracuj.pl chciałabym zgłosić swoją "
     "kandydaturę na stanowisko księgowej w firmie Śląskie Młyny S.A.\n"
     "Od 2019 roku pracuję w biurze rachunkowym Bilans-Serwis w Gliwicach, gdzie prowadzę pełną "
     "księgowość dwunastu spółek, przygotowuję deklaracje VAT i sprawozdania do GUS. Ukończyłam "
     "studia na Uniwersytecie Ekonomicznym w Katowicach, a w 2023 roku zdałam egzamin na "
     "certyfikat księgowy Ministerstwa Finansów.\n"
     "Moja obecna szefowa, pani Danuta Kulesza-Mróz, zgodziła się udzielić referencji. Jestem "
     "dostępna od 1 maja.\n"
     "Proszę o kontakt pod numerem 693 417 205.\n"
     "\n"
     "Z wyrazami szacunku\n"
     "Bernadeta Hope Cieślak",
     {"Danuta Kulesza-Mróz", "Bernadeta Hope Cieślak"},
     {"Katowice", "Pracuj.pl", "Śląskie Młyny S.A.", "Bilans-Serwis", "Gliwicach", "Uniwersytecie Ekonomicznym w Katowicach", "GUS", "Ministerstwa Finansów", "Szanowna Pani Dyrektor", "Z wyrazami szacunku"},
     {},
     {"693 417 205"},
     {"4 marca 2026", "2019", "2023", "1 maja"}},
    {"chess tournament YAML", "pl", 6,
     "turniej: \"Memoriał Szachowy Klubu Hetman – Szczecin 2026\"\n"
     "runda: 4\n"
     "data: 2026-03-14\n"
     "tempo: 15 min + 10 s\n"
     "sedzia: \"Wacław Pękala\"\n"
     "pary:\n"
     "  - stol: 1\n"
     "    biale: \"Kmiecik, Eugeniusz (2104)\"\n"
     "    czarne: \"Zawadzka-Temple, Iga (2011)\"\n"
     "    wynik: \"1/2\"\n"
     "  - stol: 2\n"
     "    biale: \"Kozub, Maksymilian (1987)\"\n"
     "    czarne: \"Ptaszyński, Gerwazy (1950)\"\n"
     "    wynik: \"0-1\"\n"
     "  - stol: 3\n"
     "    biale: \"Borkowska, Celina (1822)\"\n"
     "    czarne: \"pauza\"\n"
     "    wynik: \"1-0\"\n"
     "uwagi: \"Sala gimnastyczna XIII LO, wejście od ulicy Piotra Skargi. Nagrody funduje "
     "Hurtownia Papierniczka.\"",
     {"Wacław Pękala", "Kmiecik, Eugeniusz", "Zawadzka-Temple, Iga", "Kozub, Maksymilian", "Ptaszyński, Gerwazy", "Borkowska, Celina"},
     {"Memoriał Szachowy Klubu Hetman", "Szczecin", "XIII LO", "ulicy Piotra Skargi", "Hurtownia Papierniczka", "Sala gimnastyczna"},
     {},
     {},
     {"2026-03-14", "15 min", "10 s", "2104", "2011", "1987", "1950", "1822", "1/2"}},
    {"renovation quote", "pt", 3,
     "REFORMAS CANTAREIRA LTDA – ORÇAMENTO Nº 0217/26\n"
     "São Paulo, 9 de março de 2026\n"
     "Cliente: Sra. Iracema Aparecida Bezerra Ferraz\n"
     "Obra: apartamento 52, Rua Cardeal Arcoverde, Pinheiros\n"
     "Responsável técnico: Eng. Wellington Church da Silva\n"
     "\n"
     "Serviços:\n"
     "- Demolição do piso da cozinha e retirada de entulho .......... R$ 1.850,00\n"
     "- Revestimento porcelanato Portobello 60x60 (18 m²) ........... R$ 4.320,00\n"
     "- Troca da fiação elétrica da cozinha ............................ R$ 2.100,00\n"
     "- Pintura geral, tinta Suvinil .................................... R$ 3.480,00\n"
     "Total: R$ 11.750,00. Prazo: 25 dias úteis. Pagamento: 40% na assinatura, 60% na entrega.\n"
     "Observação: o encarregado Josué Bittencourt visita a obra toda segunda-feira. Validade do "
     "orçamento: 15 dias.",
     {"Iracema Aparecida Bezerra Ferraz", "Wellington Church da Silva", "Josué Bittencourt"},
     {"REFORMAS CANTAREIRA LTDA", "Rua Cardeal Arcoverde", "Pinheiros", "São Paulo", "Portobello", "Suvinil", "Serviços", "Observação", "Pagamento"},
     {"- Pintura geral, tinta Suvinil .................................... R$ 3.480,00"},
     {},
     {"0217/26", "9 de março de 2026", "apartamento 52", "1.850,00", "4.320,00", "2.100,00", "11.750,00", "25 dias", "40%", "60%", "15 dias"}},
    {"complaint book entry", "pt", 3,
     "LIVRO DE RECLAMAÇÕES – Folha n.º 000473\n"
     "Fornecedor: Tasca do Zé Manel, Rua da Madalena 41, Lisboa\n"
     "Reclamante: Maria da Anunciação Quaresma Carapinha\n"
     "Telemóvel: 912 384 657\n"
     "Data e hora: 27/02/2026, 21h40\n"
     "\n"
     "Descrição: Reservámos mesa para seis pessoas às 20h00, confirmada por telefone com o Sr. "
     "Aurélio. À chegada a mesa estava ocupada e esperámos cinquenta minutos de pé. Foi-nos "
     "cobrado o couvert (2,50 € por pessoa) sem ter sido pedido. O empregado, que se "
     "identificou como Ruben, recusou-se a chamar o gerente.\n"
     "Pedido: devolução de 15,00 € cobrados indevidamente e um pedido de desculpas.\n"
     "Assinatura: M. R. Carapinha",
     {"Maria da Anunciação Quaresma Carapinha", "Aurélio", "Ruben", "M. R. Carapinha"},
     {"LIVRO DE RECLAMAÇÕES", "Tasca do Zé Manel", "Lisboa", "Descrição", "Pedido", "Fornecedor", "Reclamante"},
     {},
     {"Rua da Madalena 41", "912 384 657"},
     {"000473", "27/02/2026", "21h40", "20h00", "2,50", "15,00"}},
    {"festival stall schedule", "pt", 6,
     "Festa Junina da Paróquia São João Batista – Recife, 20 e 21 de junho\n"
     "Escala das barracas\n"
     "Barraca da pamonha: Dona Socorro e Genivaldo (sexta), Taís Wanderley (sábado)\n"
     "Barraca do quentão: Heitor Cavalcanti Moss, só maiores de idade!\n"
     "Pescaria das crianças: Jaciara e as meninas do catecismo\n"
     "Correio elegante: Rafaela Albuquerque-Lins, R$ 2 por bilhete\n"
     "Quadrilha às 20h, ensaio na quinta às 19h no salão paroquial. Fogueira apagada à "
     "meia-noite pelo pessoal da Brigada do Bairro. Fichas vendidas no caixa da entrada a R$ 5. "
     "Quem puder, traga milho do Mercado de Casa Amarela.",
     {"Socorro", "Genivaldo", "Taís Wanderley", "Heitor Cavalcanti Moss", "Jaciara", "Rafaela Albuquerque-Lins"},
     {"Festa Junina", "Paróquia São João Batista", "Recife", "Brigada do Bairro", "Mercado de Casa Amarela", "Quadrilha", "Correio elegante", "Escala das barracas"},
     {},
     {},
     {"20 e 21 de junho", "20h", "19h", "R$ 2", "R$ 5"}},
    {"internship evaluation", "pt", 3,
     "Faculdade de Engenharia da Universidade do Porto – Mestrado em Engenharia Civil\n"
     "RELATÓRIO DE AVALIAÇÃO DE ESTÁGIO CURRICULAR\n"
     "\n"
     "Estagiário: Gonçalo Veloso Magalhães\n"
     "Entidade de acolhimento: Construções Gabriel Couto, S.A., Vila Nova de Famalicão\n"
     "Orientador na empresa: Eng.º Sebastião Meireles Park\n"
     "Período: 6 de outubro de 2025 a 30 de janeiro de 2026 (16 semanas)\n"
     "\n"
     "O estagiário acompanhou a obra do novo pavilhão municipal de Guimarães, participando na "
     "medição de trabalhos, no controlo de betonagens e nas reuniões semanais com a "
     "fiscalização. O Gonçalo revelou sentido de responsabilidade e boa relação com os "
     "encarregados, em especial com o Sr. Albano Sarmento, que o acompanhou no estaleiro.\n"
     "Classificação proposta: 17 valores.\n"
     "\n"
     "Porto, 12 de fevereiro de 2026\n"
     "Sebastião Meireles Park",
     {"Gonçalo Veloso Magalhães", "Gonçalo", "Sebastião Meireles Park", "Albano Sarmento"},
     {"Faculdade de Engenharia da Universidade do Porto", "Mestrado em Engenharia Civil", "Construções Gabriel Couto", "Vila Nova de Famalicão", "Guimarães", "Porto", "RELATÓRIO DE AVALIAÇÃO DE ESTÁGIO CURRICULAR", "Classificação proposta"},
     {},
     {},
     {"6 de outubro de 2025", "30 de janeiro de 2026", "16 semanas", "17 valores", "12 de fevereiro de 2026"}},
    {"CITATION.cff", "pt", 4,
     "cff-version: 1.2.0\n"
     "message: \"Se você usar este software, por favor cite-o como abaixo.\"\n"
     "title: \"PluviUFPE: ferramentas para análise de séries de chuva no Nordeste\"\n"
     "version: 2.3.1\n"
     "date-released: 2025-11-18\n"
     "authors:\n"
     "  - family-names: \"Nóbrega\"\n"
     "    given-names: \"Iolanda Cristina\"\n"
     "    affiliation: \"Universidade Federal de Pernambuco\"\n"
     "  - family-names: \"Arruda Sampaio\"\n"
     "    given-names: \"Fabrício\"\n"
     "    affiliation: \"Universidade Federal de Pernambuco\"\n"
     "  - family-names: \"de Holanda Starling\"\n"
     "    given-names: \"Marília\"\n"
     "    affiliation: \"APAC – Agência Pernambucana de Águas e Clima\"\n"
     "  - family-names: \"Bell\"\n"
     "    given-names: \"Kauê\"\n"
     "license: GPL-3.0\n"
     "repository-code: \"https://github.com/pluviufpe/pluviufpe\"\n"
     "keywords:\n"
     "  - hidrologia\n"
     "  - Recife\n"
     "  - Python",
     {"Nóbrega", "Iolanda Cristina", "Arruda Sampaio", "Fabrício", "de Holanda Starling", "Marília", "Bell", "Kauê"},
     {"PluviUFPE", "Universidade Federal de Pernambuco", "APAC – Agência Pernambucana de Águas e Clima", "Recife", "Python", "Nordeste", "GPL-3.0"},
     {},
     {},
     {"1.2.0", "2.3.1", "2025-11-18"}},
    {"salon appointment book", "pt", 7,
     "Studio Beleza Pura – Agenda de sábado, 14/03\n"
     "08:30 | Cida Rangel | escova + hidratação | com Jaque | R$ 90\n"
     "09:30 | Dra. Lucinéia Frota | corte bordado | com Jaque | R$ 120\n"
     "10:00 | Marcelinho (filho da Cida) | corte infantil | com Douglas | R$ 45\n"
     "11:00 | Bruna Hall Tavares | mechas, 3 h | com Jaque | R$ 380, sinal de R$ 100 pago no "
     "Pix\n"
     "14:00 | Noiva: Thaynara de Oliveira Pinto | penteado + maquiagem | com Douglas e Jaque | "
     "pacote R$ 650\n"
     "16:30 | livre\n"
     "Lembretes: comprar tinta L'Oréal 6.1 na Casa da Beleza; Jaque sai às 17h, tem culto. "
     "Confirmar pelo WhatsApp a noiva na sexta à noite.",
     {"Cida Rangel", "Cida", "Jaque", "Lucinéia Frota", "Marcelinho", "Douglas", "Bruna Hall Tavares", "Thaynara de Oliveira Pinto"},
     {"Studio Beleza Pura", "Pix", "L'Oréal", "Casa da Beleza", "WhatsApp", "Lembretes", "Noiva"},
     {"16:30 | livre"},
     {},
     {"14/03", "08:30", "09:30", "10:00", "11:00", "14:00", "R$ 90", "R$ 120", "R$ 45", "R$ 380", "R$ 100", "R$ 650", "17h"}},
    {"sailing log", "pt", 3,
     "Diário de bordo – veleiro Maré Viva (Bavaria 34), Marina de Cascais\n"
     "Sábado, 7 de março de 2026\n"
     "09h15 – Largada do pontão C, lugar 28. Tripulação: Nuno Sá Pessanha (skipper), Leonor "
     "Frank-Mascarenhas, Vasco Amaral.\n"
     "09h50 – Saída da barra. Vento NW 12 nós, mar chão. Rumo ao Cabo Raso.\n"
     "11h30 – Leonor ao leme. Avistados golfinhos junto à Boca do Inferno.\n"
     "13h00 – Almoço fundeados na Praia da Ursa. Vasco esqueceu-se do pão, ficámos pelas "
     "sardinhas em lata da Ramirez.\n"
     "15h40 – Regresso, vento a rondar para N, 18 nós. Rizado o grande.\n"
     "17h20 – Atracados. Consumo de gasóleo: 6 litros. Total navegado: 31 milhas.\n"
     "Nota do Nuno: rever a bomba de porão antes da próxima saída.",
     {"Nuno Sá Pessanha", "Nuno", "Leonor Frank-Mascarenhas", "Leonor", "Vasco Amaral", "Vasco"},
     {"Maré Viva", "Bavaria 34", "Marina de Cascais", "Cabo Raso", "Boca do Inferno", "Praia da Ursa", "Ramirez", "Diário de bordo"},
     {},
     {},
     {"7 de março de 2026", "09h15", "09h50", "11h30", "13h00", "15h40", "17h20", "lugar 28", "12 nós", "18 nós", "6 litros", "31 milhas"}},
    {"curriculum vitae", "pt", 2,
     "ROSANGELA MARQUES DA CUNHA\n"
     "Belo Horizonte – MG | (31) 98874-2210 | rosangela.cunha.adm@gmail.com\n"
     "Endereço: Rua Pernambuco 1020, Savassi\n"
     "\n"
     "OBJETIVO\n"
     "Assistente administrativa ou financeira.\n"
     "\n"
     "EXPERIÊNCIA\n"
     "2021 – atual: Drogaria Araújo, auxiliar de contas a pagar. Conciliação bancária, "
     "lançamentos no SAP, atendimento a fornecedores.\n"
     "2017 – 2021: Padaria Dona Ângela Ltda., caixa e depois encarregada da loja da Avenida "
     "Afonso Pena.\n"
     "\n"
     "FORMAÇÃO\n"
     "Tecnóloga em Gestão Financeira – PUC Minas, 2020\n"
     "\n"
     "IDIOMAS E CURSOS\n"
     "Inglês intermediário; Excel avançado (SENAI, 40 h)\n"
     "\n"
     "REFERÊNCIA\n"
     "Sr. Wander Lacerda Temple, gerente financeiro da Drogaria Araújo.",
     {"ROSANGELA MARQUES DA CUNHA", "Wander Lacerda Temple"},
     {"Belo Horizonte", "Drogaria Araújo", "SAP", "Padaria Dona Ângela Ltda.", "Avenida Afonso Pena", "PUC Minas", "Excel", "SENAI", "Savassi", "OBJETIVO", "EXPERIÊNCIA", "FORMAÇÃO", "REFERÊNCIA"},
     {},
     {"(31) 98874-2210", "rosangela.cunha.adm@gmail.com", "Rua Pernambuco 1020"},
     {"2021", "2017", "2020", "40 h"}},
    {"catering order e-mail", "pt", 4,
     "De: Benedita Garcia Seixas <benedita.gseixas@sapo.pt>\n"
     "Para: Quinta das Mimosas <encomendas@quintadasmimosas.pt>\n"
     "Assunto: Casamento 13 de junho – confirmação do menu\n"
     "\n"
     "Boa tarde, D. Deolinda,\n"
     "\n"
     "Depois da prova de sábado, o Lourenço e eu escolhemos o menu 2: creme de marisco, "
     "bacalhau à Brás de entrada e cabrito assado no forno. Somos 112 convidados adultos e 14 "
     "crianças (menu infantil). A minha sogra, D. Custódia Vilarinho Seixas, é celíaca e "
     "precisa de uma sobremesa sem glúten.\n"
     "Para o sinal de 30%, pedimos os dados para transferência. O vinho fica por conta da Adega "
     "Cooperativa de Borba, como combinado.\n"
     "A cerimónia é na Igreja de Santa Maria de Óbidos às 15h00, por isso o copo d'água pode "
     "começar às 17h00.\n"
     "\n"
     "Cumprimentos,\n"
     "Benedita",
     {"Benedita Garcia Seixas", "Benedita", "Deolinda", "Lourenço", "Custódia Vilarinho Seixas"},
     {"Quinta das Mimosas", "Adega Cooperativa de Borba", "Igreja de Santa Maria de Óbidos", "Assunto", "Boa tarde", "Cumprimentos", "bacalhau à Brás"},
     {},
     {"benedita.gseixas@sapo.pt", "encomendas@quintadasmimosas.pt"},
     {"13 de junho", "112 convidados", "14 crianças", "30%", "15h00", "17h00", "menu 2"}},
    {"AUTHORS file", "en", 7,
     "Sardinha - offline tide tables for the Portuguese coast\n"
     "=======================================================\n"
     "\n"
     "Maintainers\n"
     "-----------\n"
     "Joana Teixeira Rebocho <joana.rebocho@tideapps.pt>\n"
     "Przemko Walasik <walasik.p@gmx.com>\n"
     "\n"
     "Contributors\n"
     "------------\n"
     "Afonso Brito-Seabra (harmonic constants for Figueira da Foz)\n"
     "Hélder Quintas (Azores stations, Madeira fixes)\n"
     "Kornelia Zwierzchowska (Polish translation)\n"
     "Pierluca Dell'Orto (Android widget)\n"
     "Wim Verhaeghe-Dewulf (packaging for F-Droid)\n"
     "\n"
     "Thanks also to the Instituto Hidrográfico for the published datasets, and to Joana's "
     "students at the Escola Secundária de Peniche who tested the 0.9 betas on the beach.",
     {"Joana Teixeira Rebocho", "Joana", "Przemko Walasik", "Afonso Brito-Seabra", "Hélder Quintas", "Kornelia Zwierzchowska", "Pierluca Dell'Orto", "Wim Verhaeghe-Dewulf"},
     {"Sardinha", "Figueira da Foz", "Azores", "Madeira", "Android", "F-Droid", "Instituto Hidrográfico", "Escola Secundária de Peniche", "Maintainers", "Contributors"},
     {},
     {"joana.rebocho@tideapps.pt", "walasik.p@gmx.com"},
     {"0.9"}},
    {"Debian changelog", "en", 4,
     "fromagerie (2.4.1-1) unstable; urgency=medium\n"
     "\n"
     "  * New upstream release.\n"
     "  * Fix the cheese ripening timer in the GTK front end (Closes: #1061842).\n"
     "    Thanks to Capucine Delahaye-Roussel for the patch.\n"
     "  * Update French and Walloon translations from Arnaud Lemmens.\n"
     "\n"
     " -- Gwendal Kerhervé <gwendal@debian.org>  Tue, 03 Mar 2026 21:14:07 +0100\n"
     "\n"
     "fromagerie (2.4.0-2) unstable; urgency=low\n"
     "\n"
     "  * Build-depend on libadwaita-1-dev (>= 1.4).\n"
     "  * debian/copyright: add Noémie Van Wassenhove as upstream author of the icon set.\n"
     "\n"
     " -- Gwendal Kerhervé <gwendal@debian.org>  Sat, 17 Jan 2026 10:02:55 +0100",
     {"Capucine Delahaye-Roussel", "Arnaud Lemmens", "Gwendal Kerhervé", "Noémie Van Wassenhove"},
     {"GTK", "Walloon", "New upstream release", "Closes"},
     {"  * New upstream release."},
     {"gwendal@debian.org"},
     {"2.4.1-1", "2.4.0-2", "#1061842", "03 Mar 2026 21:14:07", "17 Jan 2026 10:02:55", "1.4"}},
    {"GP registration form", "en", 2,
     "Brookside Medical Practice – New Patient Registration (GMS1)\n"
     "Surname: Wiśniewska-Frost\n"
     "Forename(s): Dobromiła Anna\n"
     "Date of birth: 21/08/1990\n"
     "Country of birth: Poland\n"
     "Home address: 14 Chapel Street, Leamington Spa\n"
     "Postcode: CV31 3HT\n"
     "Mobile: 07723 418 596\n"
     "NHS number (if known): 485 777 3147\n"
     "National Insurance number: JR 47 83 16 B\n"
     "Previous GP: registered in Kraków, no UK GP before\n"
     "Emergency contact: Marek Frost (husband), same address\n"
     "Interpreter needed: no\n"
     "Signed: D. A. Wiśniewska-Frost  Date: 02/03/2026",
     {"Wiśniewska-Frost", "Dobromiła Anna", "D. A. Wiśniewska-Frost", "Marek Frost"},
     {"Brookside Medical Practice", "New Patient Registration", "Poland", "Leamington Spa", "Kraków", "Surname", "Postcode", "Interpreter needed"},
     {},
     {"14 Chapel Street", "CV31 3HT", "07723 418 596", "485 777 3147", "JR 47 83 16 B"},
     {"GMS1", "21/08/1990", "02/03/2026"}},
    {"host family notes", "en", 6,
     "Notes for Álvaro's stay – please read before Sunday!\n"
     "\n"
     "Álvaro Recuero Bustillo (16, from Salamanca) arrives at Leeds Bradford on Sunday 15 "
     "March, Ryanair FR1473, landing 18:25. Gary will collect him; look for the yellow Wheatley "
     "Language School lanyard.\n"
     "He's in the back bedroom. He doesn't eat pork, and his mum, Marisol, says he'll eat "
     "anything else including Yorkshire puddings, so that's settled.\n"
     "School runs Monday to Friday, 9:00 to 15:30, on Headingley Lane. Bus 1 from the end of "
     "our road, his pass is paid for two weeks. Ellie, please walk with him on the first "
     "morning.\n"
     "Emergency contact in Spain: his father, Íñigo Recuero, +34 623 417 880. The school's "
     "welfare officer is Dolores Kaminski-Shaw.\n"
     "He flies home Saturday 28 March. Let's take him to Harewood House the weekend in between.",
     {"Álvaro Recuero Bustillo", "Álvaro", "Gary", "Marisol", "Ellie", "Íñigo Recuero", "Dolores Kaminski-Shaw"},
     {"Salamanca", "Leeds Bradford", "Ryanair", "Wheatley Language School", "Yorkshire puddings", "Headingley Lane", "Spain", "Harewood House", "Sunday", "Monday", "Friday", "Saturday"},
     {},
     {"+34 623 417 880"},
     {"15 March", "FR1473", "18:25", "9:00", "15:30", "28 March", "Bus 1"}},
    {"au pair agreement", "en", 3,
     "AU PAIR AGREEMENT\n"
     "\n"
     "Host family: Rachel and Tom Brierley-Bell, 27 Mayfield Road, Didsbury, Manchester M20 6RT\n"
     "Au pair: Immacolata Pezzella (Titti), from Pozzuoli, Italy\n"
     "Start date: 1 April 2026; end date: 30 September 2026\n"
     "\n"
     "1. Pocket money: £110 per week, paid on Fridays to sort code 20-45-77, account 53817264.\n"
     "2. Hours: up to 30 hours a week, school runs and tea for the twins; weekends free.\n"
     "3. Household shopping card 4532 0151 1283 0366, for groceries only, receipts in the "
     "kitchen drawer.\n"
     "4. Two weeks' paid holiday; Titti will fly home for Ferragosto.\n"
     "5. Either side may end the agreement with two weeks' notice.\n"
     "\n"
     "Signed: R. Brierley-Bell, A. Pezzella",
     {"Rachel", "Tom Brierley-Bell", "Immacolata Pezzella", "Titti", "R. Brierley-Bell", "A. Pezzella"},
     {"AU PAIR AGREEMENT", "Didsbury", "Manchester", "Pozzuoli", "Italy", "Ferragosto", "Fridays", "Host family"},
     {"2. Hours: up to 30 hours a week, school runs and tea for the twins; weekends free.", "5. Either side may end the agreement with two weeks' notice."},
     {"27 Mayfield Road", "M20 6RT", "20-45-77", "53817264", "4532 0151 1283 0366"},
     {"1 April 2026", "30 September 2026", "£110"}},
    {"language exchange meetup notes", "en", 6,
     "Tandem Tuesdays @ The Brass Monkey, Edinburgh – notes from 10 March\n"
     "\n"
     "Good turnout: 19 people. Fokke van der Heijden ran the Dutch table again and brought "
     "stroopwafels. Thaís Bonfim had the Portuguese group working on Brazilian slang, which "
     "confused the two lads from Braga. Our Polish newcomer, Szczepan Hall, wants to practise "
     "Spanish; pair him with Macarena next time.\n"
     "Reminder from Ailsa Drummond: the upstairs room is only ours until 21:30, so start on "
     "time. Next month's film night is \"Volver\" at the Filmhouse, Thursday 9 April, tickets "
     "£8.50.\n"
     "fokke says sorry for the accidental reply-all to the whole mailing list. Marco from the "
     "Italian table is leaving for Turin in May, so we need a new host for it.",
     {"Fokke van der Heijden", "fokke", "Thaís Bonfim", "Szczepan Hall", "Macarena", "Ailsa Drummond", "Marco"},
     {"Tandem Tuesdays", "The Brass Monkey", "Edinburgh", "Braga", "Volver", "Filmhouse", "Turin", "Reminder", "Good turnout", "Thursday"},
     {},
     {},
     {"10 March", "19 people", "21:30", "9 April", "£8.50"}},
};

} // namespace MaskerSealedSet
