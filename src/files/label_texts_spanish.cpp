// Spanish. Capitals go without acute accents, which the PC character set does
// not hold; Ñ stays, being a letter of its own.
#include "files/language_block.h"

namespace {

// A text carries no key, so its position is its only identity. The number comments give the index
// of the entry that follows, counting from 0, and the last entry, "NUMERO", is 177. Inserting or
// dropping a text shifts every later one, which is why equal texts such as "SILENCIADOR" at 5 and
// at 157 keep separate entries. Spaces inside the quotes belong to the text: "F1  -" and "F10 -"
// both take five characters, "Archivo" and "Copia  " both seven.
constexpr std::string_view kLabels[] = {
    "CONFIGURACION GENERAL RADIO", "INFORMACION DEL MODELO", "..............", ".......", "-",
    "SILENCIADOR", "MODOS CONVENCIONALES", "NUMERO DE SERIE", "OPCIONES", "TEMPORIZADOR TX (s)",
    // 10
    "TOT TIEMPO REEMISION (s)", "BOTON DE CONTROL 1", "BOTON DE CONTROL 2", "ALARMA DE EMERGENCIA",
    "      MODO DE RETORNO", "TONOS DE ALERTA", "LUCES", "LUZ DE CANAL OCUPADO", "BATERIA BAJA",
    "UMBRAL BATERIA BAJA",
    // 20
    "SENSIBILIDAD VOX", "ACCESORIOS", "MONITOR FORZADO", "BANDA BAJA", "BANDA ALTA",
    "BANDA UHF", "BANDA 800", "BANDA 900", "BANDA ???", "BOTON DE CONTROL 3",
    // 30
    "BOTON DE CONTROL 4", "BOTON DE CONTROL 5", "BOTON DE CONTROL 6", "POTENCIA", "INFORMACION DEL SITIO",
    "SITIO", "NOMBRE", "AREA", "REP. #", "FRECUENCIA",
    // 40
    "DATOS DE ACCESO AL SITIO", "Bloque de acceso #", "Repetidor base", "ID universal #", "ID universal",
    "Luz de llamada", "Interconexión", "Transpondedor", "Inhibir transmisión", "Número de grupo",
    // 50
    "ID bajo Rx", "ID alto Rx", "ID bajo inhibir Tx", "ID alto inhibir Tx", "ID Tx",
    "CONFIGURACION DE MODOS", "MODO ", "NOMBRE", "TIPO", "FRECUENCIA Rx",
    // 60
    "Bloqueo canal ocupado", "Inhibir Tx si ocupado", "FRECUENCIA Tx", "Tipo silenciador Rx",
    "Código silenciador Rx", "Sistema señalización Rx", "Nombre señalización Rx", "Tipo silenciador Tx",
    "Código silenciador Tx", "Sistema señalización Tx",
    // 70
    "Nombre señalización Tx", "Sistema señalización TEL.", "Nombre señalización TEL.", "VOX",
    "Ahorro de batería", "Sistema señalización opción", "Nombre señalización opción", "Potencia",
    "Potencia baja", "Lista de rastreo #",
    // 80
    "Muestreo de prioridad (s)", "Tono canal prioritario", "Espera de rastreo (s)", "Modo de retorno a base",
    "Respuesta en rastreo", "Tono de canal activo", "Tono activar rastreo", "CONFIG. SISTEMA SEÑALIZACION",
    "SISTEMA", "TIPO",
    // 90
    "ID", "ID DE GRUPO", "TIPO DE LLAMADA", "TQ/DCS REQUERIDO", "PRETIEMPO ACUSE (s)",
    "BOCINA/LUCES", "RETARDO BOCINA/LUCES", "SILENCIADOR SEÑALIZACION", "PTT ANULA SILENC. SEÑAL.",
    "RETENCION DOS (s)",
    // 100
    "PTT ID", "TONO LOCAL PTT", "TONO LOCAL CORTO PTT", "PRETIEMPO (s)", "ESPERA FIJA REINTENTO (s)",
    "PANTALLA DECODIFICACION", "CONSOLA", "ID (sin bits etiqueta)", "BITS ETIQUETA 1 Y 2", "ID (con bits etiqueta)",
    // 110
    "FORMATO DE LLAMADA", "ACUSE DE RECIBO", "DURACION REINICIO (s)", "DIGITO DE ACUSE", "DURACION TONO TX (ms)",
    "INTERVALO TONO TX (ms)", "CODIGO DE ACCESO", "CODIGO DE SALIDA", "TONO LOCAL", "TONO LOCAL CORTO",
    // 120
    "REINICIO TONO ALERTA", "REINICIO CONVERSACION", "TIEMPO RETENCION TX (ms)", "ANULAR BCL", "ANULAR BCL/TQ",
    "CONFIGURAR COMPUTADORA", "----------------------", "RUTAS PREDETERMINADAS", "PUERTOS SERIE", "Archivo",
    // 130
    "Copia  ", "LBX", "IDIOMA", "F1  -", "F2  -", "F3  -", "F4  -", "F5  -", "F6  -", "F7  -",
    // 140
    "F8  -", "F9  -", "F10 -", "IMPRIMIR", "MENU DE IMPRESION",
    "F1  - AYUDA", "F2  - CONFIG. DE RADIO: Todo", "F5  - RESUMEN DE AJUSTE", "F6  - ARCHIVOS De Una Radio",
    "F7  - RESUMEN SEÑALIZACION",
    // 150
    "F10 - SALIR/Al MENU PRINCIPAL", "SISTEMA DE SEÑALIZACION", "RESUMEN DE CONFIGURACION", "AJUSTE DE DESVIACION",
    "VALOR RELATIVO", "VCO", "CORRECCION FREC. REFERENCIA", "SILENCIADOR", "AJUSTE POTENCIA TX", "ALTA",
    // 160
    "MEDIA", "BAJA", "CALIBRACION POTENCIA TX:", "CALIBRACION DESVIACION TX:", "PUNTO",
    "VALOR", "CORRECCIONES SILENCIADOR:", "MODO", "CORRECCION", "LISTA RASTREO LIGADA A MODO",
    // 170
    "#   NOMB. TIPO", "-- LISTA RASTREO # =  ", " ", "", "LISTA DE MEMORIA TELEF.",
    "\"ENTRADA", "TELEF. ", "NUMERO",
};

// Positions run from 0 to 96 and matter here in the same way. Related choices stand in runs, so a
// word can recur with another sense: "Medio" at 30 lies between "Corto" and "Largo", at 33 between
// "Bajo" and "Alto". The runs are not sorted, for " 250" at 89 comes after "1000" at 88, and
// putting them in order would attach texts to the wrong indexes.
constexpr std::string_view kOptionNames[] = {
    "Monitor", "Ajuste vol.", "Borrar molesto", "Todo activado", "Todo desactiv.", "Ninguno", "Luces", "Tonos",
    "Luz/Tono", "Desactivado",
    // 10
    "Activado", "Desactivado", "Convencional", "Troncal", "Rastreo", "TTQ", "TTQ", "DCS", "DCS", "CSQ",
    // 20
    "CSQ", "INV.DCS", "IDCS", "Desactivar", "Activar", "No dispon.", "En blanco", "En blanco", "Desactivado",
    "Corto",
    // 30
    "Medio", "Largo", "Bajo", "Medio", "Alto", "Reinicio auto.", "Reinicio manual", "Automático", "Manual",
    "Ninguno",
    // 40
    "Selcall de voz", "Aviso de llamada", "Aviso llam./Voz", "A-B", "A-B / A-C",
    "A-B / C-B", "A-B / Largo B", "A-B / Largo C", "A-B/A-C/Largo C", "A-B/Largo B y C",
    // 50
    "A-B/A-C/Lg B&C", "A-B/A-D/C-D", "No", "Post", "Pre", "", "S", "N", "KDS-1200", "ORVI",
    // 60
    "DTMF", "DTMF/TELEF.", "KDS-1200 PTTID", "KDS-1200 DOS", "DESCONOCIDO", "Mixto", "No", " Pri 1", " Pri 2", "",
    // 70
    " N Pri", "  N/D", "CONV", "TRNC", "RAST", "COM1", "COM2", "Inglés americano", "Español", "Francés",
    // 80
    "Teléfono", "Memoria", "-3 db", " 0 db", "+3 db", "+6 db", " 500", " 750", "1000", " 250",
    // 90
    " 375", "Detección auto.", "Solo auricular", "5 KHz", "2,5 KHz", "Solo micro-alt.", "Salir teléfono",
};

// Both arrays are passed by reference, so their lengths are deduced and compared with the required
// counts; a missing or extra text stops the build, as does one too long for its table. Length is
// measured in PC characters, not source bytes: "Código" is seven bytes in UTF-8 but counts as six.
// Two texts that changed places would still pass, so order has to be checked by eye.
static_assert(BlockFits(kLabels, kOptionNames));

}  // namespace

// The block holds views of the two arrays, not copies; they have static storage, so the views stay
// valid for the whole run. This object is the only way to the arrays from other files, as their
// names are local to this one. The initializers follow the member order of LanguageBlock, and
// because each span has a fixed length, exchanging them would not compile.
extern const LanguageBlock kSpanishBlock = {kLabels, kOptionNames};
