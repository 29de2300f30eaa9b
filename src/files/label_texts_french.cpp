// French. Capitals go without accents, as on the tool's other screens;
// mixed-case texts keep theirs.
#include "files/language_block.h"

namespace {

// Entry for entry the same order as the English table, 178 in all: 125 is "CONFIGURER
// L'ORDINATEUR" where English has "CONFIGURE COMPUTER". The source rows break at other places, so
// compare the two by index and not by line. Many texts are longer than their English ones;
// "TONALITE LOCALE COURTE PTT" at 102 has 26 characters against 18. In UTF-8 an accented letter
// takes two bytes, so size() of "Économie batterie" at 74 is 18 for 17 characters.
constexpr std::string_view kLabels[] = {
    "CONFIGURATION GENERALE RADIO", "INFORMATIONS DU MODELE", "..............", ".......", "-",
    "SILENCIEUX", "MODES CONVENTIONNELS", "NUMERO DE SERIE", "OPTIONS", "LIMITEUR EMISSION (s)",
    // 10
    "TOT DELAI REEMISSION (s)", "BOUTON DE COMMANDE 1", "BOUTON DE COMMANDE 2", "ALARME D'URGENCE",
    "      MODE DE RETOUR", "TONALITES D'ALERTE", "VOYANTS", "VOYANT CANAL OCCUPE", "BATTERIE FAIBLE",
    "SEUIL BATTERIE FAIBLE",
    // 20
    "SENSIBILITE VOX", "ACCESSOIRES", "ECOUTE FORCEE", "BANDE BASSE", "BANDE HAUTE",
    "BANDE UHF", "BANDE 800", "BANDE 900", "BANDE ???", "BOUTON DE COMMANDE 3",
    // 30
    "BOUTON DE COMMANDE 4", "BOUTON DE COMMANDE 5", "BOUTON DE COMMANDE 6", "PUISSANCE", "INFORMATIONS DU SITE",
    "SITE", "NOM", "ZONE", "REP. #", "FREQUENCE",
    // 40
    "INFORMATIONS D'ACCES AU SITE", "Bloc d'accès #", "Relais principal", "ID universel #", "ID universel",
    "Voyant d'appel", "Interconnexion", "Transpondeur", "Inhibition émission", "Numéro de groupe",
    // 50
    "ID bas Rx", "ID haut Rx", "ID bas inhibition Tx", "ID haut inhibition Tx", "ID Tx",
    "CONFIGURATION DES MODES", "MODE ", "NOM", "TYPE", "FREQUENCE Rx",
    // 60
    "Blocage canal occupé", "Inhibition Tx si occupé", "FREQUENCE Tx", "Type silencieux Rx", "Code silencieux Rx",
    "Système signalisation Rx", "Nom signalisation Rx", "Type silencieux Tx", "Code silencieux Tx",
    "Système signalisation Tx",
    // 70
    "Nom signalisation Tx", "Système signalisation TEL.", "Nom signalisation TEL.", "VOX", "Économie batterie",
    "Système signalisation option", "Nom signalisation option", "Puissance", "Puissance faible",
    "Liste de balayage #",
    // 80
    "Cadence priorité (s)", "Tonalité canal prioritaire", "Attente balayage (s)", "Mode retour canal base",
    "Réponse en balayage", "Tonalité canal actif", "Tonalité activ. balayage", "CONFIG. SYSTEME SIGNALISATION",
    "SYSTEME", "TYPE",
    // 90
    "ID", "ID DE GROUPE", "TYPE D'APPEL", "TQ/DCS REQUIS", "PRE-DELAI ACQUIT (s)",
    "KLAXON/FEUX", "DELAI KLAXON/FEUX", "SILENCIEUX SIGNALISATION", "PTT COUPE SILENC. SIGN.", "RETENUE DOS (s)",
    // 100
    "PTT ID", "TONALITE LOCALE PTT", "TONALITE LOCALE COURTE PTT", "PRE-DELAI (s)", "ATTENTE FIXE REESSAI (s)",
    "AFFICHAGE DECODAGE", "CONSOLE", "ID (sans bits marque)", "BITS MARQUE 1 ET 2", "ID (avec bits marque)",
    // 110
    "FORMAT D'APPEL", "ACQUITTEMENT", "DUREE REINITIAL. (s)", "CHIFFRE D'ACQUIT", "DUREE TONALITE TX (ms)",
    "INTERVALLE TONAL. TX (ms)", "CODE D'ACCES", "CODE DE SORTIE", "TONALITE LOCALE", "TONALITE LOCALE COURTE",
    // 120
    "RAZ TONALITE ALERTE", "RAZ CONVERSATION", "MAINTIEN TX (ms)", "FORCER BCL", "FORCER BCL/TQ",
    "CONFIGURER L'ORDINATEUR", "-----------------------", "CHEMINS PAR DEFAUT", "PORTS SERIE", "Archive",
    // 130
    "Secours", "LBX", "LANGUE", "F1  -", "F2  -", "F3  -", "F4  -", "F5  -", "F6  -", "F7  -",
    // 140
    "F8  -", "F9  -", "F10 -", "IMPRIMER", "MENU D'IMPRESSION",
    "F1  - AIDE", "F2  - CONFIG. RADIO: Tout", "F5  - RESUME DES REGLAGES", "F6  - ARCHIVES D'Une Radio",
    "F7  - RESUME SIGNALISATIONS",
    // 150
    "F10 - SORTIE/Vers MENU PRINC.", "SYSTEME DE SIGNALISATION", "RESUME DE CONFIGURATION", "REGLAGE DE L'EXCURSION",
    "VALEUR RELATIVE", "VCO", "CORRECTION FREQ. REFERENCE", "SILENCIEUX", "REGLAGE PUISSANCE TX", "HAUTE",
    // 160
    "MOY.", "BASSE", "ETALONNAGE PUISSANCE TX:", "ETALONNAGE EXCURSION TX:", "POINT",
    "VALEUR", "CORRECTIONS SILENCIEUX:", "MODE", "CORRECTION", "LISTE BALAYAGE LIEE AU MODE",
    // 170
    "#   NOM   TYPE", "-- LISTE BALAYAGE # =  ", " ", "", "LISTE MEMOIRE TELEPHONE",
    "\"ENTREE", "TEL. ", "NUMERO",
};

// The 97 names keep the English order, even where French needs one word for two: "Moyen" stands at
// 30 for "Medium" and at 33 for "Med". The empty texts at 55 and 69 hold their places here too.
// Names are kept short to suit the 16 places of an option: "Anglais améric." at 77 has 15
// characters but 16 bytes in UTF-8, so one more letter would exceed 16 bytes. The short forms
// "PART" and "BAL." at 73 and 74 answer "TRNK" and "SCAN".
constexpr std::string_view kOptionNames[] = {
    "Écoute", "Réglage vol.", "Suppr. parasite", "Tout actif", "Tout inactif", "Aucun", "Voyants", "Tonalités",
    "Voyant/Tonal.", "Arrêt",
    // 10
    "Marche", "Arrêt", "Conventionnel", "Partagé", "Balayage", "TTQ", "TTQ", "DCS", "DCS", "CSQ",
    // 20
    "CSQ", "INV.DCS", "IDCS", "Désactiver", "Activer", "Non dispo.", "Vide", "Vide", "Arrêt", "Court",
    // 30
    "Moyen", "Long", "Bas", "Moyen", "Haut", "RAZ auto", "RAZ manuelle", "Automatique", "Manuel", "Aucun",
    // 40
    "Selcall vocal", "Alerte d'appel", "Alerte/Voix", "A-B", "A-B / A-C",
    "A-B / C-B", "A-B / Long B", "A-B / Long C", "A-B/A-C/Long C", "A-B/Long B et C",
    // 50
    "A-B/A-C/Lg B&C", "A-B/A-D/C-D", "Non", "Post", "Pré", "", "O", "N", "KDS-1200", "ORVI",
    // 60
    "DTMF", "DTMF/TEL.", "KDS-1200 PTTID", "KDS-1200 DOS", "INCONNU", "Mixte", "Non", " Pri 1", " Pri 2", "",
    // 70
    " N Pri", "  N/D", "CONV", "PART", "BAL.", "COM1", "COM2", "Anglais améric.", "Espagnol", "Français",
    // 80
    "Téléphone", "Mémoire", "-3 db", " 0 db", "+3 db", "+6 db", " 500", " 750", "1000", " 250",
    // 90
    " 375", "Détection auto", "Casque seul", "5 KHz", "2,5 KHz", "Micro-HP seul", "Quitter tél.",
};

// Checks this pair by the same rule as the English one, so a translation that BlockFits does not
// accept fails the build of this file.
static_assert(BlockFits(kLabels, kOptionNames));

}  // namespace

// The tables share their names with the English ones without a clash, because each pair sits in
// its own file's unnamed namespace; the block's name is the one the linker sees, so it must differ
// from language to language.
extern const LanguageBlock kFrenchBlock = {kLabels, kOptionNames};
