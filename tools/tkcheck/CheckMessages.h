/*
 * Words the checker's findings and the labels of the --list output. The checker decides whether a
 * finding is due and picks its line and severity; the texts only take in the names, sizes and line
 * numbers it passes. They stay Windows-1252, so names and values from the profile go in unchanged,
 * and the lister converts to UTF-8 as it writes.
 */
#pragma once
// The profile checker's texts, German like the profiles it reads, as Windows-1252. The
// limits they name come from where the reader and expander keep them.
#include <string>
#include <string_view>

#include "core/Protocol.h"
#include "core/Template.h"
#include "ports/ComPort.h"
#include "text/Limits.h"

namespace zv::check {

inline std::string Quoted(std::string_view s) {
  return "\x84" + std::string(s) + "\x93";
}
inline std::string Number(std::size_t n) {
  return std::to_string(n);
}

// The literal ends after \xFC because a hex escape takes in every hex digit that follows: with
// "ft" in the same literal, the f would join the character code. The same holds for b and A in
// texts below.
inline constexpr const char* Usage =
    "Aufruf: tkcheck DATEI...\n"
    "       tkcheck --list DATEI\n"
    "Pr\xFC"
    "ft TK-Profile so, wie ZI-Virizadered sie liest, und meldet jeden Fund als\n"
    "DATEI:ZEILE: error|warning: Text. Ende 0 ohne Fehler, 1 mit Fehlern, 2 wenn eine\n"
    "Datei nicht lesbar ist, 64 bei falschem Aufruf.\n"
    "  --list     zeigt jede Funktion mit ihrer Wahlzeile: Eingaben als <Frage>,\n"
    "             Auswahlen als [Text=Wert | ...]\n"
    "  --help     diese Hilfe\n"
    "  --version  die Version\n";
inline constexpr const char* UnknownOption = "unbekannte Option: ";
inline constexpr const char* NoFile = "keine Datei angegeben";
inline constexpr const char* ListOneFile = "--list nimmt genau eine Datei";
inline std::string CannotRead(std::string_view reason) {
  return "kann nicht gelesen werden: " + std::string(reason);
}

inline std::string Utf16File(bool littleEndian) {
  return std::string("Datei ist UTF-16 (") + (littleEndian ? "little" : "big") +
         "-endian); das Programm liest Windows-1252 und findet darin nichts: als Windows-1252 "
         "oder als UTF-8 mit BOM speichern";
}
// character is what the reader would make of the UTF-8 sequence bytes with a BOM.
inline std::string Utf8WithoutBom(std::string_view character, std::string_view bytes,
                                  std::size_t lines) {
  // bytes goes in undecoded, so each byte shows as a Windows-1252 character of its own: a UTF-8 u
  // umlaut, C3 BC, appears as two characters. lines counts lines, not sequences.
  return "UTF-8 ohne BOM: das Programm liest Windows-1252, " + Quoted(character) + " wird zu " +
         Quoted(bytes) + " (in " + Number(lines) + (lines == 1 ? " Zeile" : " Zeilen") +
         "); als UTF-8 mit BOM oder als Windows-1252 speichern";
}

inline std::string MissingSection(std::string_view name) {
  return "Abschnitt [" + std::string(name) + "] fehlt";
}
// Every later header of a name gets this text, a third one too, and first stays the line of the
// first header.
inline std::string RepeatedSection(std::string_view name, std::size_t first) {
  return "Abschnitt [" + std::string(name) + "] steht zum zweiten Mal; es gilt nur der aus Zeile " +
         Number(first);
}
inline constexpr const char* NeitherLine =
    "Zeile ist weder Abschnitt noch Schl\xFC"
    "ssel noch Kommentar (kein \x84=\x93; Kommentare beginnen mit \x84;\x93)";
inline constexpr const char* NamelessFunction =
    "Funktion ohne Namen wird \xFC"
    "bergangen";
inline constexpr const char* NamelessKey =
    "Schl\xFC"
    "ssel ohne Namen wird \xFC"
    "bergangen";
inline constexpr const char* KeyBeforeSection =
    "Schl\xFC"
    "ssel vor dem ersten Abschnitt wird nicht gelesen";
inline std::string RepeatedKey(std::string_view name, std::size_t first) {
  return "Schl\xFC"
         "ssel " +
         Quoted(name) + " doppelt; es gilt Zeile " + Number(first);
}
// Only for keys of Variablen and Funktionen, which are merged through their name list; Allgemein
// is checked without it.
inline std::string KeyUnseen(std::string_view name) {
  return "Schl\xFC"
         "ssel " +
         Quoted(name) + " wird nicht gelesen: die Liste der Namen (" +
         Number(limits::SectionKeyBuffer) + " Bytes) ist schon voll";
}
// more leaves out the key that is named: with four unseen keys the finding stands at the first,
// more is 3 and last is the line of the fourth.
inline std::string KeysUnseen(std::string_view name, std::size_t more, std::size_t last) {
  return KeyUnseen(name) + "; ebenso " + Number(more) + " weitere bis Zeile " + Number(last);
}
inline std::string KeyCut(std::string_view name, std::string_view cut) {
  return "Schl\xFC"
         "ssel " +
         Quoted(name) + " wird als " + Quoted(cut) + " gelesen: die Liste der Namen (" +
         Number(limits::SectionKeyBuffer) + " Bytes) ist hier voll";
}
inline std::string NameTooLong(std::size_t size) {
  return "Name hat " + Number(size) + " Zeichen; nur die ersten " + Number(limits::ProfileName) +
         " z\xE4hlen";
}
inline std::string ValueTooLong(std::size_t size) {
  return "Wert hat " + Number(size) + " Zeichen; gelesen werden nur " +
         Number(limits::ProfileValue);
}
// size counts the name as listed, one for the equals sign, and the value: a name of 10 and a value
// of 250 give 261.
inline std::string EntryTooLong(std::size_t size) {
  return "Name, \x84=\x93 und Wert haben " + Number(size) + " Zeichen; der Eintrag h\xE4lt nur " +
         Number(limits::Entry) + ", der Rest des Werts f\xE4llt weg";
}
// def is the setting's initial value, which stays in force. The checker finds such a value by
// reading it with the defaults 0 and 1 and getting two different numbers.
inline std::string NotAnInteger(std::string_view key, std::string_view value, std::int32_t def) {
  return std::string(key) + "=" + std::string(value) + " ist keine ganze Zahl; es gilt " +
         std::to_string(def);
}
// com has already been cut to 16 bits, so the number shown can differ from the one in the profile:
// 65792 is shown as 256, whose low 8 bits are 0.
inline std::string ComNoPort(std::int32_t com) {
  return "Com gilt als " + std::to_string(com) +
         " und nennt keine Schnittstelle: das Programm h\xE4lt die Nummer in 8 Bit (" +
         std::to_string(FirstPort) + " bis " + std::to_string(LastPort) + ") und sendet nichts";
}
// port is what 8 bits leave of com: 259 gives COM3.
inline std::string ComWraps(std::int32_t com, int port) {
  return "Com gilt als " + std::to_string(com) +
         "; das Programm h\xE4lt die Nummer in 8 Bit und \xF6"
         "ffnet COM" +
         std::to_string(port);
}
inline constexpr const char* ComPrompt =
    "Com gilt als 0: das Programm fragt beim Start nach der Schnittstelle";
inline std::string TextTooLong(std::string_view key, std::size_t size, std::size_t max) {
  return std::string(key) + " hat " + Number(size) + " Zeichen; verwendet werden nur die ersten " +
         Number(max);
}
inline std::string JournalValue(std::string_view value) {
  return "Protokoll=" + std::string(value) +
         ": nur 1 schaltet das Protokoll ein, 0 aus; es bleibt aus";
}
inline std::string UnknownSetting(std::string_view key) {
  return "unbekannte Einstellung " + Quoted(key) + " wird nicht gelesen";
}
inline std::string EmptyFunction(std::string_view name) {
  return "Funktion " + Quoted(name) + " hat keine Vorlage und erscheint nicht in der Liste";
}

inline constexpr const char* TypeMissing = "\x84{\x93 am Ende ohne Elementart: Unbekannte Funktion";
inline std::string UnknownKind(char type) {
  // The std::string is needed: "{" + type would add the character code to a pointer. The kinds
  // listed must match the cases in the checker's template scan.
  return "unbekannte Elementart " + Quoted(std::string("{") + type) +
         " (bekannt sind {= {? {| {!): Unbekannte Funktion";
}
inline std::string NotClosed(char type) {
  return "Element " + Quoted(std::string("{") + type) +
         " wird nicht mit \x84}\x93 geschlossen; es reicht bis zum Ende";
}
inline std::string NoSuchVariable(std::string_view name) {
  return "{=" + std::string(name) + "}: keine Variable " + Quoted(name) +
         " (gibt einen leeren Text)";
}
inline constexpr const char* NoAlternatives = "Auswahl ohne Alternativen";
inline std::string AlternativeWithoutValue(std::string_view alternative) {
  return "Alternative " + Quoted(alternative) + " ohne Wert: ihre Wahl bricht den Vorgang ab";
}
// path comes ready joined by CycleArrow and ends with the variable it starts from, as in A -> B ->
// A.
inline std::string Cycle(std::string_view path) {
  return "Variablen verweisen im Kreis: " + std::string(path);
}
inline constexpr const char* CycleArrow = " -> ";
inline const std::string PassBound = "Erweiterung braucht mehr als " +
                                     std::to_string(MaxExpansionPasses) +
                                     " Durchl\xE4"
                                     "ufe: Zu tief verschachtelt";
// The expander fails when a pass's result fills a whole Text.
inline const std::string ShortestTooLong =
    "schon die k\xFC"
    "rzeste Erweiterung hat " +
    Number(limits::Text) + " Zeichen (" + Number(limits::Text - 1) + " max.)";
// body leaves out the leading AT and the final CR: ATDT0123 with its CR counts as 6. It is a
// warning, since many modems take more.
inline std::string DialLineOverModemBuffer(std::size_t body) {
  return "schon die k\xFC"
         "rzeste Wahlzeile hat nach \x84"
         "AT\x93 " +
         Number(body) + " Zeichen; jedes Modem nimmt nur " + Number(protocol::MinCommandBody) +
         " sicher an, viele mehr";
}
// Chosen when the finished dial line no longer ends in CR, which shows that its end was cut off.
inline const std::string DialLineTooLong =
    "schon die k\xFC"
    "rzeste Wahlzeile ist l\xE4nger als " +
    Number(limits::Text) + " Zeichen und verliert ihr CR";
// With the longest answers the program refuses the dial line (or the expansion fails).
inline std::string LongestDialLineTooLong(std::size_t length) {
  // length is computed from the settings and the command rather than taken from a finished line,
  // so it can exceed the maximum named beside it.
  return "mit den l\xE4ngsten Antworten (" + Number(limits::Answer) +
         " Zeichen getippt) hat die Wahlzeile " + Number(length) + " Zeichen (" +
         Number(limits::Text) + " max.): das Programm w\xE4hlt sie dann nicht";
}
inline const std::string LongestTooLong =
    "mit den l\xE4ngsten Antworten (" + Number(limits::Answer) +
    " Zeichen getippt) bricht die Erweiterung ab: Zeichenkette zu lang";
// Carries the expander's own message for failures that have no text above. The checker holds it
// back once an unknown element kind has been reported, since that error already explains the
// failure.
inline std::string ExpansionFails(std::string_view message) {
  return "beim Erweitern: " + std::string(message);
}
// Also given for a variable that is named only by other unused ones: use is followed from the
// functions' templates, so two variables that name just each other are both reported.
inline std::string UnusedVariable(std::string_view name) {
  return "Variable " + Quoted(name) + " wird nirgends verwendet";
}

// --list
inline constexpr const char* ConfirmLine = "  Frage: ";
// Stands in place of the dial line when a function's expansion fails or is cancelled.
inline constexpr const char* ListError = "  Fehler: ";

}  // namespace zv::check
