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
// A dial line that would lose its CR: its length, then the maximum.
inline constexpr const char* DialLineTooLong = "Wahlzeile zu lang: %s Zeichen (%s max.)";
inline constexpr const char* TooDeeplyNested = "Zu tief verschachtelt (100 Durchl\xE4ufe max.)";
inline constexpr const char* InternalError = "Interner Fehler: kann Zeile \"%s\" nicht zuordnen";
inline constexpr const char* SendCommand = "Sendebefehl:";
inline constexpr const char* NoDisplay =
    "Keine grafische Oberfl\xE4"
    "che verf\xFC"
    "gbar";
// After NoDisplay, where no profile is installed yet: the profile's path and the command.
inline constexpr const char* InstallWithoutWindow =
    "Ohne Fenster: eine .TK-Datei als Profil nach %s kopieren, etwa mit: %s";
inline constexpr const char* CopyCommand = "cp %s %s";
inline constexpr const char* ProfileFilePlaceholder = "DATEI.TK";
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
// After a port's refusal (busy) when it is a pseudo-terminal that no process holds open:
// the window's status line and batch S's line say it after their own texts.
inline constexpr const char* PseudoTerminalLeftLocked =
    ". Kein Prozess h\xE4lt das Pseudoterminal offen: ein beendeter Prozess hat es gesperrt "
    "hinterlassen, und die Sperre bleibt, bis das Programm auf seiner anderen Seite (etwa "
    "modemsim) neu startet";
inline constexpr const char* ConnectionLost = "Verbindung zu %s verloren (%s)";
inline constexpr const char* DeviceGone = "%s: Ger\xE4t w\xE4hrend des Wartens getrennt (%s)";
inline constexpr const char* NoPort =
    "Nichts gesendet: Com=%s nennt keine Schnittstelle (%s bis %s)";
inline constexpr const char* OutOfMemory = "Zu wenig Arbeitsspeicher";
// Why the journal is not written; the first %s is its path. Said once, by the status line
// or on standard error.
inline constexpr const char* JournalIsLink =
    "Protokoll wird nicht geschrieben: %s ist ein symbolischer Verweis, dem das Programm "
    "nicht folgt";
inline constexpr const char* JournalIsFolder =
    "Protokoll wird nicht geschrieben: %s ist ein Ordner";
inline constexpr const char* JournalIsFifo =
    "Protokoll wird nicht geschrieben: %s ist eine benannte Pipe (FIFO)";
inline constexpr const char* JournalIsNoFile =
    "Protokoll wird nicht geschrieben: %s ist keine gew\xF6hnliche Datei";
inline constexpr const char* JournalHasLinks =
    "Protokoll wird nicht geschrieben: %s hat weitere Namen (harte Verweise)";
inline constexpr const char* JournalFailed = "Protokoll kann nicht geschrieben werden: %s: %s";
inline constexpr const char* DiskFull = "kein Platz auf dem Datentr\xE4ger";
inline constexpr const char* QuotaExceeded = "Kontingent ersch\xF6pft";
inline constexpr const char* FileTooLarge =
    "Grenze der Dateigr\xF6\xDF"
    "e erreicht";
inline constexpr const char* ReadOnlyFileSystem = "Dateisystem nur lesbar";
inline constexpr const char* NoPermission = "keine Berechtigung";
inline constexpr const char* FolderMissing = "Ordner fehlt";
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
// The journal's toggle and the button that opens it.
inline constexpr const char* JournalToggle = "Protokoll";
inline constexpr const char* JournalToggleTip =
    "Protokoll.txt im Programmordner: was gesendet wurde und was das Modem antwortete. "
    "Aus, solange nicht gew\xFCnscht: W\xE4hlzeilen k\xF6nnen die PIN der Anlage enthalten.";
inline constexpr const char* JournalOpen = "Anzeigen";
inline constexpr const char* JournalOpenTip = "Das Protokoll im Textbetrachter anzeigen";
inline constexpr const char* JournalMissing = "Noch kein Protokoll: %s";
inline constexpr const char* JournalNoViewer = "Kein Programm zeigt %s an";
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
inline constexpr const char* Unfinished = "; Zeile ohne abschließendes CR: „%1“";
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
inline constexpr const char* EndLost = "Verbindung verloren nach %1 s: %2";
inline constexpr const char* InitLost = "Verbindung verloren nach %1 s (%2): %3";
// A device of its own that went away, as a pulled USB adapter does: the port (with its
// device at the start), the seconds, the driver's reason.
inline constexpr const char* Gone = "%1: Gerät während des Wartens getrennt nach %2 s (%3)";
inline constexpr const char* ShownOnly = "Nur angezeigt, nicht gesendet: %1";
inline constexpr const char* HungUp = "; aufgelegt (ATH gesendet)";
inline constexpr const char* HangUpFailed = "; Auflegen fehlgeschlagen: %1";
inline constexpr const char* HangUpNotSent =
    "; Auflegen nicht gesendet: %1 lässt sich nicht öffnen";
// A port that did not open, in pieces that the status line's headline may leave out:
// "Nicht gesendet: COM1 (DEVICE) lässt sich nicht öffnen: REASON".
inline constexpr const char* NotSent = "Nicht gesendet: %1";
inline constexpr const char* DeviceOf = " (%1)";
inline constexpr const char* NotOpening = " lässt sich nicht öffnen";
inline constexpr const char* Because = ": %1";
inline constexpr const char* NoPort =
    "Nicht gesendet: Com=%1 nennt keine Schnittstelle (%2 bis %3)";
inline constexpr const char* IsConsole =
    " ist die Systemkonsole und dient nicht als Modemanschluss";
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
    ". Abhilfe: mit „Anschluss …“ ein Gerät für %1 wählen (oder ln -sfn /dev/ttyUSB0 %2)";
// The headline's short forms of the remedies above, where the whole message does not fit.
inline constexpr const char* BriefConsole = ": die Systemkonsole";
inline constexpr const char* BriefGroup = " – sudo usermod -aG %1 $USER, neu anmelden";
inline constexpr const char* BriefLogin = " – neu anmelden (Gruppe %1)";
inline constexpr const char* BriefRights = " – Lese- und Schreibrecht für %1 verschaffen";
inline constexpr const char* BriefRootOwned =
    " – gehört noch root:root, gleich noch einmal versuchen";
inline constexpr const char* BriefHeldBy = " – belegt von Prozess %1 (%2)";
inline constexpr const char* BriefHeldByUnknown = " – belegt (fuser -v %1 zeigt, von wem)";
inline constexpr const char* BriefLeftLocked =
    " – gesperrt hinterlassen: die andere Seite neu starten";
inline constexpr const char* BriefNoUart = " – kein serieller Baustein";
inline constexpr const char* BriefBind = " – mit „Anschluss …“ ein Gerät wählen";
// The box that shows the status line's whole message.
inline constexpr const char* WholeTitle = "Meldung";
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
inline constexpr const char* LauncherOptionWithOneDash =
    "Option mit einem Strich: %s (gemeint ist wohl --anlage oder --anschluss; einen "
    "Parameter, der so beginnt, bekommt das Programm nach \"--\")";
inline constexpr const char* LauncherTwoNames = "Zwei Anlagen angegeben: %s und %s";
inline constexpr const char* LauncherOthersFolder =
    "Der Ordner %s geh\xF6rt dem Benutzer %s, gestartet als %s: dort wird nichts angelegt";
inline constexpr const char* LauncherDanglingLink =
    "Verweis ins Leere: %s zeigt auf %s, das es nicht gibt";
inline constexpr const char* LauncherLoopingLink = "Verweis im Kreis: %s";
inline constexpr const char* LauncherNotAFolder = "Kein Ordner: %s";
inline constexpr const char* LauncherVersion = "zi-virizadered %s";
inline constexpr const char* LauncherUsage =
    "Aufruf: zi-virizadered [--anlage NAME] [--anschluss N=GER\xC4T]... [Parameter des "
    "Programms]\n"
    "Startet die Anlage NAME, einen Ordner in $XDG_DATA_HOME/zi-virizadered/\n"
    "(sonst ~/.local/share/zi-virizadered/), und legt sie bei Bedarf an.\n"
    "\n"
    "  --anlage NAME, --anlage=NAME  die Anlage NAME (ohne die Option: Standard)\n"
    "  --anschluss N=GER\xC4T           COMn der Anlage mit GER\xC4T verbinden, ohne Fenster;\n"
    "                                ohne Parameter des Programms endet es danach\n"
    "  --                            Ende der Optionen: alles danach bekommt das Programm\n"
    "  -h, --help                    diese Hilfe\n"
    "  --version                     die Version\n"
    "\n"
    "Parameter des Programms:\n"
    "  -Wn, /Wn       im Sendebetrieb n Sekunden nach der W\xE4hlzeile warten\n"
    "  D Befehl...    den Befehl nur anzeigen\n"
    "  S Befehl...    den Befehl ohne Fenster senden\n"
    "Ohne D oder S startet das Fenster. Mehr: man zi-virizadered\n";
// The launcher's --anschluss.
// The %s is the launcher's command for the installation named, with LauncherBindingExample.
inline constexpr const char* LauncherBindingMissing = "Nach --anschluss fehlt N=GER\xC4T, etwa: %s";
inline constexpr const char* LauncherBindingExample = " --anschluss 1=/dev/serial/by-id/\x85";
inline constexpr const char* LauncherBadBinding =
    "--anschluss erwartet N=GER\xC4T, etwa 1=/dev/ttyUSB0, nicht %s";
// Binding a port to a device (core/PortLink.h), for the device chooser and the
// launcher's --anschluss; the system's reason follows in parentheses.
inline constexpr const char* BindWritten = "COM%s zeigt jetzt auf %s";
inline constexpr const char* BindWrittenReaching = "COM%s zeigt jetzt auf %s (%s)";
inline constexpr const char* BindBadPort =
    "Ung\xFCltige Anschlussnummer %s: erlaubt sind %s bis %s";
inline constexpr const char* BindNoDevice = "Ger\xE4t %s nicht gefunden";
inline constexpr const char* BindNotCharDevice =
    "%s ist keine Ger\xE4tedatei und kann keine serielle Schnittstelle sein";
inline constexpr const char* BindFileInTheWay =
    "COM%s bleibt, wie es ist: %s ist eine Datei und wird nicht ersetzt";
inline constexpr const char* BindFolderInTheWay =
    "COM%s bleibt, wie es ist: %s ist ein Ordner und wird nicht ersetzt";
inline constexpr const char* BindFailed = "Verweis %s kann nicht geschrieben werden";
// The port's number, then the process that holds its present device.
inline constexpr const char* BindInUse =
    "COM%s wird gerade von Prozess %s benutzt: erst nach dessen Ende neu binden";
// The port's number: the modem terminal of this program holds it open.
inline constexpr const char* BindHeldHere =
    "COM%s ist im Modem-Terminal ge\xF6"
    "ffnet: erst das Terminal schlie\xDF"
    "en, dann neu binden";
// Access to a device (core/Access.h); the link is made all the same.
inline constexpr const char* AccessJoinGroup =
    "Kein Zugriff auf %s: lesen und schreiben darf die Gruppe %s. Abhilfe: sudo usermod -aG "
    "%s %s, danach neu anmelden";
inline constexpr const char* AccessLogInAgain =
    "Kein Zugriff auf %s: Sie sind in der Gruppe %s, die es lesen und schreiben darf, aber "
    "erst ab der n\xE4"
    "chsten Anmeldung. Abhilfe: neu anmelden";
inline constexpr const char* AccessNoGroup = "Kein Zugriff auf %s: lesen und schreiben darf nur %s";
// ModemManager and USB modems (core/ModemManager.h).
inline constexpr const char* ModemManagerNotice =
    "ModemManager l\xE4uft: Es pr\xFC"
    "ft neu angesteckte USB-Modems (ttyACM, ttyUSB) einige Sekunden lang mit AT-Befehlen "
    "und kann die Schnittstelle belegen. Abhilfe: eine udev-Regel, etwa in "
    "/etc/udev/rules.d/99-zi-virizadered-modem.rules die Zeile\n"
    "ATTRS{idVendor}==\"%s\", ATTRS{idProduct}==\"%s\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"
    "dann sudo udevadm control --reload und das Modem neu anstecken.";
// The device chooser (ui/Anschluss.h); the main window's button opens it.
inline constexpr const char* ChooserCaption = "Anschluss f\xFCr COM%s";
inline constexpr const char* ChooserLinkNow = "COM%s zeigt jetzt auf %s";
inline constexpr const char* ChooserLinkNowReaching = "COM%s zeigt jetzt auf %s (%s)";
inline constexpr const char* ChooserLinkDangles =
    "COM%s zeigt ins Leere: %s ist nicht da (nicht angesteckt?)";
inline constexpr const char* ChooserFileNow =
    "COM%s ist eine Datei im Programmordner (%s); sie wird nicht ersetzt";
inline constexpr const char* ChooserFolderNow =
    "COM%s ist ein Ordner im Programmordner (%s); er wird nicht ersetzt";
inline constexpr const char* ChooserBuiltInNow = "COM%s hat keinen Verweis und ist %s";
inline constexpr const char* ChooserBuiltInMissing =
    "COM%s hat keinen Verweis und w\xE4re %s, das es nicht gibt";
inline constexpr const char* ChooserBuiltInNoUart =
    "COM%s hat keinen Verweis und w\xE4re %s, hinter dem keine Schnittstelle steckt";
inline constexpr const char* ChooserListLabel = "&Vorhandene serielle Ger\xE4te:";
inline constexpr const char* ChooserUsbGroup = "USB-Ger\xE4te";
inline constexpr const char* ChooserBuiltInGroup = "Eingebaute Schnittstellen";
inline constexpr const char* ChooserNoneFound = "(keine gefunden)";
inline constexpr const char* ChooserDeviceColumn = "Ger\xE4t";
inline constexpr const char* ChooserSerialColumn = "Seriennummer";
inline constexpr const char* ChooserNameColumn = "Name";
inline constexpr const char* ChooserAccessColumn = "Zugriff";
inline constexpr const char* ChooserAccessYes = "ja";
inline constexpr const char* ChooserAccessNo = "nein";
inline constexpr const char* ChooserPathLabel = "&Pfad des Ger\xE4ts (oder einen eingeben):";
inline constexpr const char* ChooserWatching =
    "Die Liste folgt dem Ein- und Ausstecken von Ger\xE4ten.";
inline constexpr const char* ChooserNotWatching =
    "udev meldet hier kein Ein- und Ausstecken: Die Liste wird bei jedem \xD6"
    "ffnen neu gelesen.";
inline constexpr const char* ChooserAccessAllowed = "Lesen und Schreiben erlaubt";
inline constexpr const char* ChooserAddress =
    "%s ist eine Netzwerkadresse: Das Modem dahinter (ser2net) wird bei jedem Senden "
    "verbunden";
inline constexpr const char* ChooserConsole =
    "%s ist die Systemkonsole: Das Programm \xF6"
    "ffnet sie nie f\xFCr das Modem";
// The modem terminal (modem/Terminal.h, ui/Terminal.h): the main window's button, the
// dialog's caption and controls, what its history marks lines with, and its messages.
inline constexpr const char* TerminalButton = "Modem-&Terminal \x85";
inline constexpr const char* TerminalCaption = "Modem-Terminal \x96 COM%s";
inline constexpr const char* TerminalHistoryLabel = "&Verlauf (Zeit in Millisekunden):";
inline constexpr const char* TerminalInputLabel = "&Eingabe (Enter sendet die Zeile mit CR):";
inline constexpr const char* TerminalSendButton = "&Senden";
inline constexpr const char* TerminalHexSwitch = "&Hex-Ansicht";
inline constexpr const char* TerminalCloseButton =
    "S&chlie\xDF"
    "en";
inline constexpr const char* TerminalStateLabel = "Zustand";
inline constexpr const char* TerminalQuickTip = "%s an das Modem senden";
inline constexpr const char* TerminalSentMark = "Sende: ";
inline constexpr const char* TerminalReceivedMark = "Antwort: ";
inline constexpr const char* TerminalOpened =
    "%s ist ge\xF6"
    "ffnet und bleibt es, bis das Terminal geschlossen wird.";
inline constexpr const char* TerminalTooLong =
    "Nicht gesendet: Die Zeile hat %s Zeichen, erlaubt sind %s.";
inline constexpr const char* TerminalNotHeld =
    "Nicht gesendet: Der Anschluss ist nicht ge\xF6"
    "ffnet.";
inline constexpr const char* TerminalStillSending =
    "Nicht gesendet: Die vorige Zeile wird noch gesendet.";
inline constexpr const char* TerminalWriteError = "Schreibfehler: %s";
inline constexpr const char* TerminalLost = "Der Anschluss ist weg: %s";
inline constexpr const char* TerminalRefusedInRun =
    "Das Modem-Terminal \xF6"
    "ffnet erst, wenn der laufende Vorgang beendet ist: er belegt den "
    "Anschluss.";
inline constexpr const char* RunRefusedByTerminal =
    "Das Modem-Terminal belegt den Anschluss. Bitte erst das Terminal schlie\xDF"
    "en, dann "
    "die Funktion ausf\xFC"
    "hren.";
// The main window's button that opens the chooser, at every state of the port.
inline constexpr const char* ChooserButton = "&Anschluss \x85";
// What the main window shows of the port's binding while nothing is sent
// (core/PortAtRest.h): UTF-8, as the status line's words, for the arrow and the paths.
namespace rest {
inline constexpr const char* Bound = "COM%s → %s";
inline constexpr const char* Named = " (%s)";
inline constexpr const char* Line = " · %s";
inline constexpr const char* ServerLine = " · Leitung wie am Server eingestellt";
inline constexpr const char* Missing = " (fehlt)";
inline constexpr const char* NoDevice = " (kein Gerät)";
inline constexpr const char* Console = " (Systemkonsole, wird nie geöffnet)";
inline constexpr const char* NoPort = "Kein Anschluss: Com nennt keine Schnittstelle";
}  // namespace rest
// Commands that messages suggest (core/Installations.h): the launcher's for an installation,
// whose name follows; its binding of port %s; a link written by hand, whose path fills %s.
inline constexpr const char* LauncherCommand = "zi-virizadered --anlage ";
inline constexpr const char* LauncherCommandJoined = "zi-virizadered --anlage=";
inline constexpr const char* BindByLauncher = " --anschluss %s=GER\xC4T";
inline constexpr const char* BindByLink = "ln -sfn GER\xC4T %s";
// Batch mode's line for a port without a device, and its causes; the last %s is the command
// that binds one.
inline constexpr const char* BatchNoDevice =
    "COM%s hat kein Ger\xE4t (%s); binden Sie eines mit: %s";
inline constexpr const char* LackDanglingLink = "%s zeigt ins Leere";
inline constexpr const char* LackNoBuiltInPort = "kein Verweis, und %s gibt es nicht";
inline constexpr const char* LackNoUart = "kein Verweis, und hinter %s steckt keine Schnittstelle";
// A library loaded when first needed that cannot be loaded: its name, the loader's reason,
// what is lost without it.
inline constexpr const char* LibraryMissing = "%s l\xE4sst sich nicht laden (%s): %s";
inline constexpr const char* WithoutUdev = "Die Liste der seriellen Ger\xE4te bleibt leer";
inline constexpr const char* WithoutAcl =
    "Der Zugriff auf Ger\xE4te wird nur nach ihren Rechten beurteilt, ohne Zugriffsliste";
}  // namespace zv::msg
