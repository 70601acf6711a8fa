#pragma once
// The program's own texts, as Windows-1252 byte strings: messages, questions, and the
// captions of the windows and their controls. Not here, on purpose:
// - the serial component's error texts (comm/ZelComm.cpp), English by design and part
//   of that reusable component;
// - the texts inside Qt's own dialogs (the file dialog's lists and labels), which come
//   from Qt's German translation;
// - names that are not shown: profile sections and keys, fonts, object names;
// - the bytes sent to the modem and the active profile's file name (Protocol.h).
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zv::msg {

// text with its "%s" replaced by the arguments in turn, each taken as it stands (a "%s"
// inside an argument is not filled). An argument without a "%s" left for it goes at the
// end, after a blank, so that none is lost; a "%s" without an argument stays.
std::string Format(std::string_view text, std::span<const std::string_view> arguments);
std::string Format(std::string_view text, std::initializer_list<std::string_view> arguments);
std::string Format(std::string_view text, std::string_view argument);

inline constexpr const char* AppTitle = "ZI-Virizadered";
inline constexpr const char* ListIndexError =
    "Listenindex au\xDF"
    "erhalb des zul\xE4ssigen Bereichs";
inline constexpr const char* UnknownCommand = "Unbekannter Befehl:";
inline constexpr const char* NoProgramDir = "Programmverzeichnis nicht gefunden";
inline constexpr const char* CannotWrite = "Kann nicht nach %s schreiben";
inline constexpr const char* CannotReadProfile = "Profil %s kann nicht gelesen werden: %s";
// What stands at a profile's path instead of a file, as the reason it cannot be read.
inline constexpr const char* IsAFifo = "eine benannte Pipe (FIFO), keine Datei";
inline constexpr const char* IsADevice = "ein Ger\xE4t, keine Datei";
inline constexpr const char* IsASocket = "ein Socket, keine Datei";
inline constexpr const char* InformCaption = "Information";
inline constexpr const char* ConfirmCaption = "Best\xE4tigen";
inline constexpr const char* AppErrorCaption = "Anwendungsfehler";
inline constexpr const char* Installation =
    "Installation: W\xE4hlen Sie nun die gew\xFCnschte TK-Anlage aus";
inline constexpr const char* ProgramAborted = "Programm abgebrochen";
inline constexpr const char* OperationCancelled = "Vorgang abgebrochen";
inline constexpr const char* InputCaption = "Bitte eingeben";
inline constexpr const char* AreYouSure = "Sind Sie sicher?";
inline constexpr const char* UnknownFunction = "Unbekannte Funktion: ";
inline constexpr const char* StringTooLong = "Zeichenkette zu lang (255 Zeichen max.)";
inline constexpr const char* TooDeeplyNested = "Zu tief verschachtelt (100 Durchl\xE4ufe max.)";
inline constexpr const char* InternalError = "Interner Fehler: kann Zeile \"%s\" nicht zuordnen";
inline constexpr const char* SendCommand = "Sendebefehl:";
inline constexpr const char* NoDisplay =
    "Keine grafische Oberfl\xE4"
    "che verf\xFC"
    "gbar";
inline constexpr const char* OpenDialogTitle = "Anlage ausw\xE4hlen";
inline constexpr const char* OpenDialogFilterLabel = "Dralvent-Dateien";
inline constexpr const char* OpenDialogPattern = "*.TK";
inline constexpr const char* OpenDialogDefaultExt = "TK";
inline constexpr const char* FileExists = "Datei ";
inline constexpr const char* FileExistsTail = " existiert bereits.";
inline constexpr const char* Overwrite =
    "\xDC"
    "berschreiben?";
inline constexpr const char* PortCaption = "Serielle Modem-Schnittstelle eingeben";
inline constexpr const char* PortPrompt = "Com-Schnittstelle (1-4)";
inline constexpr const char* PortInitial = "1";
inline constexpr const char* PortNotOpened =
    "Nichts gesendet: %s kann nicht ge\xF6"
    "ffnet werden (%s)";
inline constexpr const char* NoPort =
    "Nichts gesendet: Com=%s nennt keine Schnittstelle (%s bis %s)";
inline constexpr const char* OutOfMemory = "Zu wenig Arbeitsspeicher";
// The captions of the windows and their controls.
inline constexpr const char* OkButton = "O&K";
inline constexpr const char* CancelButton = "Abbrechen";
inline constexpr const char* YesButton = "&Ja";
inline constexpr const char* NoButton = "&Nein";
inline constexpr const char* OpenButton =
    "\xD6"
    "ffnen";
inline constexpr const char* AbortButton = "Ab&bruch";
inline constexpr const char* RunButton = "&Einstellen";
inline constexpr const char* ExitButton = "E&xit";
inline constexpr const char* FunctionsLabel = "Verf\xFCgbare &Funktionen";
inline constexpr const char* SentLabel = "Sende:";
inline constexpr const char* ResponseLabel = "Modemantwort";
inline constexpr const char* NoResponse = "Keine Antwort";
inline constexpr const char* SortList = "Liste sortieren";
inline constexpr const char* DisplayOnly = "Befehle nur anzeigen (nicht senden)";
inline constexpr const char* ChoiceCaption = "Auswahl";
// The designed caption of a display that has shown nothing yet.
inline constexpr const char* Blank = " ";
// Between the program's title and the installation's name.
inline constexpr const char* TitleSeparator = " - ";
// The main window's status line and the start notice. Unlike the texts above these are
// UTF-8, and their places are QString::arg's %1, %2, ...: they go to Qt as they are, and
// the arrow has no place in Windows-1252.
namespace status {
inline constexpr const char* Arrow = " → ";
inline constexpr const char* Starting = "Modem wird initialisiert … (%1)";
inline constexpr const char* Ready = "Modem bereit (%1): %2 → OK nach %3 s";
inline constexpr const char* Silent = "Modem antwortet nicht: kein OK in %1 s (%2)";
inline constexpr const char* InitCancelled = "Initialisierung abgebrochen nach %1 s (%2)";
inline constexpr const char* LastAnswer = "; letzte Antwort: „%1“";
inline constexpr const char* WriteError = "; Schreibfehler: %1";
inline constexpr const char* ReceiveError = "; Fehler beim Lesen der Antwort";
inline constexpr const char* Dialling = "Wählt %1 – abbrechen mit Esc oder „Abbruch“";
inline constexpr const char* Showing = "Zeigt den Befehl nur an (wird nicht gesendet)";
inline constexpr const char* Sent = "Gesendet: %1 – %2";
inline constexpr const char* NoCarriageReturn = " (zu lang: ohne abschließendes CR)";
inline constexpr const char* EndOk = "OK nach %1 s";
inline constexpr const char* EndTimeUp = "kein OK in %1 s";
inline constexpr const char* EndCancel = "abgebrochen nach %1 s";
inline constexpr const char* EndError = "Fehler beim Lesen nach %1 s";
inline constexpr const char* ShownOnly = "Nur angezeigt, nicht gesendet: %1";
inline constexpr const char* HungUp = "; aufgelegt (ATH gesendet)";
inline constexpr const char* HangUpNotSent =
    "; Auflegen nicht gesendet: %1 lässt sich nicht öffnen";
inline constexpr const char* NotOpened = "Nicht gesendet: %1 (%2) lässt sich nicht öffnen: %3";
inline constexpr const char* NoPort = "Nicht gesendet: Com=%1 nennt keine Schnittstelle (%2 bis %3)";
inline constexpr const char* Console =
    "Nicht gesendet: %1 (%2) ist die Systemkonsole und dient nicht als Modemanschluss";
inline constexpr const char* Missing = " (fehlt)";
inline constexpr const char* RemedyGroup =
    ". Abhilfe: der Gruppe %1 beitreten (sudo usermod -aG %1 $USER) und neu anmelden";
inline constexpr const char* RemedyLogin =
    ". Abhilfe: neu anmelden (der Benutzer steht schon in der Gruppe %1, sie gilt erst nach "
    "einer neuen Anmeldung)";
inline constexpr const char* RemedyRights =
    ". Abhilfe: Lese- und Schreibrecht für %1 verschaffen (Besitzer %2, Gruppe %3, Rechte %4)";
inline constexpr const char* RemedyNoAccess =
    ". Abhilfe: Lese- und Schreibrecht für %1 verschaffen";
inline constexpr const char* RootOwned =
    ". %1 gehört noch root:root: ein eben angestecktes Gerät bekommt seine Rechte erst nach "
    "einem Moment, gleich noch einmal versuchen";
inline constexpr const char* AclUsers = ". Die Zugriffsliste des Geräts lässt nur %1 zu";
inline constexpr const char* HeldBy = ". Belegt von Prozess %1 (%2)";
inline constexpr const char* HeldByUnknown =
    ". Ein anderes Programm hält ihn (fuser -v %1 zeigt es)";
inline constexpr const char* NoUart = ". Hinter %1 steckt kein serieller Baustein";
inline constexpr const char* RemedyBind =
    ". Abhilfe: ein Gerät als %1 im Programmordner verknüpfen (ln -sfn /dev/ttyUSB0 %2)";
// The button of the status line that opens the device chooser, where there is one.
inline constexpr const char* ChooseDevice = "Gerät wählen …";
}  // namespace status
// The package's launcher (tools/launcher); a text ending in ": " is followed by a name or
// path and the system's reason.
inline constexpr const char* LauncherNameMissing =
    "Der Name der Anlage fehlt: zi-virizadered --anlage NAME [Parameter]";
inline constexpr const char* LauncherBadName =
    "Ung\xFCltiger Name der Anlage (ein Ordnername ohne \"/\", nicht \".\" oder \"..\"): ";
inline constexpr const char* LauncherNoHome =
    "Kein Ordner f\xFCr die Anlagen: weder XDG_DATA_HOME noch HOME ist gesetzt";
inline constexpr const char* LauncherNoHomeFolder = "Heimatordner nicht gefunden: ";
inline constexpr const char* LauncherNoProgram = "Programm nicht gefunden: ";
inline constexpr const char* LauncherNoFolder = "Ordner kann nicht angelegt werden: ";
inline constexpr const char* LauncherNoLink = "Verweis kann nicht angelegt werden: ";
inline constexpr const char* LauncherNoStart = "Programm kann nicht gestartet werden: ";
inline constexpr const char* LauncherUnknownOption =
    "Unbekannte Option: %s (zi-virizadered --help nennt die Optionen; einen Parameter, "
    "der mit \"--\" beginnt, bekommt das Programm nach \"--\")";
inline constexpr const char* LauncherTwoNames = "Zwei Anlagen angegeben: %s und %s";
inline constexpr const char* LauncherOthersFolder =
    "Der Ordner %s geh\xF6rt dem Benutzer %s, gestartet als %s: dort wird nichts angelegt";
inline constexpr const char* LauncherDanglingLink =
    "Verweis ins Leere: %s zeigt auf %s, das es nicht gibt";
inline constexpr const char* LauncherLoopingLink = "Verweis im Kreis: %s";
inline constexpr const char* LauncherNotAFolder = "Kein Ordner: %s";
inline constexpr const char* LauncherVersion = "zi-virizadered %s";
inline constexpr const char* LauncherUsage =
    "Aufruf: zi-virizadered [--anlage NAME] [Parameter des Programms]\n"
    "Startet die Anlage NAME, einen Ordner in $XDG_DATA_HOME/zi-virizadered/\n"
    "(sonst ~/.local/share/zi-virizadered/), und legt sie bei Bedarf an.\n"
    "\n"
    "  --anlage NAME, --anlage=NAME  die Anlage NAME (ohne die Option: Standard)\n"
    "  --                            Ende der Optionen: alles danach bekommt das Programm\n"
    "  -h, --help                    diese Hilfe\n"
    "  --version                     die Version\n"
    "\n"
    "Parameter des Programms:\n"
    "  -Wn, /Wn       im Sendebetrieb n Sekunden nach der W\xE4hlzeile warten\n"
    "  D Befehl...    den Befehl nur anzeigen\n"
    "  S Befehl...    den Befehl ohne Fenster senden\n"
    "Ohne D oder S startet das Fenster. Mehr: man zi-virizadered\n";
}  // namespace zv::msg
