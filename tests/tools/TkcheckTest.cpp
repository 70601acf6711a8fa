// The real tkcheck binary on small fixture profiles, one finding each.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/Program.h"
#include "support/TempDir.h"
#include "text/Cp1252.h"

namespace zv::test {
namespace {

// tkcheck with args, run in dir, bounded by a timeout.
RunResult RunTkcheck(const TempDir& dir, const std::vector<std::string>& args) {
  // The working directory is the temporary one, so a test can pass the bare name "p.TK" and the
  // messages begin with just that name. With full paths the expected lines would change from run
  // to run.
  Launch launch;
  launch.argv0 = std::string(ZV_BINARY_DIR) + "/tkcheck";
  launch.args = args;
  launch.cwd = dir.Dir();
  // The limit turns a hang into a result whose timedOut is set; the test on pipes asks for it
  // before it looks at anything else.
  return RunProcess(launch, std::chrono::seconds(20));
}

// Every line gets its newline, the last one too, and an empty list gives an empty string. A case
// without findings therefore demands that tkcheck prints nothing at all.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// One row of the table behind TkcheckTest. The name ends up in the test's own name, so it must be
// unique and consist of letters, digits and underscores, or GoogleTest refuses it.
struct Case {
  const char* name;
  // These are the raw bytes of the file. The source itself is UTF-8, so an umlaut meant as
  // Windows-1252 is written as an escape such as \xE4; a plain "ü" puts two bytes in the file,
  // which the UTF-8 cases want.
  std::string profile;                // Windows-1252
  std::vector<std::string> expected;  // lines of output, UTF-8
  // 1 as soon as one expected line is an error, 0 when there are warnings alone or nothing.
  int exitCode;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Case. Without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// ASCII text in UTF-16, little-endian.
std::string Utf16Le(const std::string& text) {
  std::string out;
  // The braces matter: they build a string of two characters, the second a NUL, so "A" becomes 41
  // 00. With parentheses the same arguments would mean c copies of NUL.
  for (const char c : text) out += std::string{c, '\0'};
  return out;
}

// The warning on a dial line whose shortest form exceeds 40 characters. body leaves out a leading
// "AT" and the closing CR: ATDT and 39 digits give 2 + 39 = 41. A line that does not begin with AT
// counts whole, so the prefix X and 40 digits give 41 as well.
std::string OverModemBuffer(int line, int body) {
  return "p.TK:" + std::to_string(line) + ": warning: schon die kürzeste Wahlzeile hat nach „AT“ " +
         std::to_string(body) + " Zeichen; jedes Modem nimmt nur 40 sicher an, viele mehr";
}

// [Allgemein] stays empty here, so the defaults hold, among them the prefix ATDT that the dial
// line cases count on. Cases about the length of the expansion alone set DialPrefix to nothing
// instead.
const std::string kHead = "[Allgemein]\n[Funktionen]\n";  // functions from line 3

// Variables V1..Vn, each naming the next, and a function that names V1.
std::string Chain(int n) {
  // Each pass replaces one reference by the next, so F needs n passes until only "x" is left: 100
  // is the last number that works, 101 the first that fails. Vi stands on line i + 2 and F on line
  // n + 4, which is where 105 comes from in the case with 101 variables.
  std::string text = "[Allgemein]\n[Variablen]\n";
  for (int i = 1; i < n; ++i)
    text += "V" + std::to_string(i) + "={=V" + std::to_string(i + 1) + "}\n";
  // The last variable holds plain text and ends the chain; with n = 1 it is the only one, as the
  // loop above does not run.
  text += "V" + std::to_string(n) + "=x\n[Funktionen]\nF={=V1}\n";
  return text;
}

// 83 function names of 100 characters: 81 fill the 8192-byte list to 8181 bytes, the
// 82nd keeps the 9 characters before the two closing NULs, the 83rd is not seen.
std::string KeyName(int i) {
  // Starting at 1000 keeps the number at four digits, so the names differ within their first five
  // characters. The nine that survive of the 82nd, "F1081nnnn", still tell it from the others.
  std::string name = "F" + std::to_string(1000 + i);
  // Filled up to exactly 100 characters; with its NUL a name takes 101 bytes in the list, and 81 *
  // 101 = 8181. A longer number would break this sum.
  return name + std::string(100 - name.size(), 'n');
}
std::string FullKeyList() {
  std::string text = kHead;
  for (int i = 0; i < 83; ++i) text += KeyName(i) + "=1\n";
  return text;
}

// The table of profiles and the exact output each must give. Expected lines stand in the order of
// the profile's lines, errors and warnings mixed, and a profile must trigger nothing but what it
// lists. A new row therefore has to avoid side findings, such as an unused variable or a dial line
// over 40 characters, or name them too.
const std::vector<Case>& Cases() {
  // Many rows sit on either side of a limit. Com is cut to 16 bits first, then to 8: 65540 becomes
  // 4 without a finding, 65536 becomes 0 and prompts, 261 becomes 261 - 256 = 5, and 256 leaves no
  // port. FF, "=" and 253 digits make 256, so one digit is lost and the dial line has 252. With
  // 168 digits, 80 typed, "#", ATDT, ";" and CR the line has 255 and fits; two digits more make
  // 257.
  static const std::vector<Case> cases = {
      {"Clean", kHead + "A=1\n", {}, 0},
      {"NoGeneral", "[Funktionen]\nA=1\n", {"p.TK:1: error: Abschnitt [Allgemein] fehlt"}, 1},
      {"NoFunctions", "[Allgemein]\n", {"p.TK:1: error: Abschnitt [Funktionen] fehlt"}, 1},
      {"RepeatedKey",
       kHead + "A=1\na=2\n",
       {"p.TK:4: warning: Schlüssel „a“ doppelt; es gilt Zeile 3"},
       0},
      {"RepeatedSection",
       kHead + "A=1\n[allgemein]\n",
       {"p.TK:4: warning: Abschnitt [allgemein] steht zum zweiten Mal; es gilt nur der aus "
        "Zeile 1"},
       0},
      // S198958 and S255206 share the low 32 bits of their hash: only the name counts.
      {"SectionsAlikeByHash",
       "[Allgemein]\n[S198958]\n[s255206]\n[Funktionen]\nA=1\n[S255206]\n[ALLGEMEIN]\n",
       {"p.TK:6: warning: Abschnitt [S255206] steht zum zweiten Mal; es gilt nur der aus Zeile 3",
        "p.TK:7: warning: Abschnitt [ALLGEMEIN] steht zum zweiten Mal; es gilt nur der aus Zeile "
        "1"},
       0},
      {"KeyBeforeSection",
       "Name=x\n" + kHead + "A=1\n",
       {"p.TK:1: warning: Schlüssel vor dem ersten Abschnitt wird nicht gelesen"},
       0},
      {"KeyBuffer",
       FullKeyList(),
       {"p.TK:84: error: Schlüssel „" + KeyName(81) + "“ wird als „" + KeyName(81).substr(0, 9) +
            "“ gelesen: die Liste der Namen (8192 Bytes) ist hier voll",
        "p.TK:85: error: Schlüssel „" + KeyName(82) +
            "“ wird nicht gelesen: die Liste der Namen (8192 Bytes) ist schon voll"},
       1},
      // Past the full list one finding covers every key, so that a catalogue of a million
      // keys gives one line.
      {"KeysPastTheBuffer",
       FullKeyList() + "G1=1\nG2=2\nG3=3\n",
       {"p.TK:84: error: Schlüssel „" + KeyName(81) + "“ wird als „" + KeyName(81).substr(0, 9) +
            "“ gelesen: die Liste der Namen (8192 Bytes) ist hier voll",
        "p.TK:85: error: Schlüssel „" + KeyName(82) +
            "“ wird nicht gelesen: die Liste der Namen (8192 Bytes) ist schon voll; ebenso 3 "
            "weitere bis Zeile 88"},
       1},
      {"ValueOver255",
       "[Allgemein]\nDialPrefix=\n[Funktionen]\nF=" + std::string(256, '1') + "\n",
       {"p.TK:4: error: Wert hat 256 Zeichen; gelesen werden nur 255", OverModemBuffer(4, 253)},
       1},
      {"EntryOver255",
       "[Allgemein]\nDialPrefix=\n[Funktionen]\nFF=" + std::string(253, '1') + "\n",
       {"p.TK:4: error: Name, „=“ und Wert haben 256 Zeichen; der Eintrag hält nur 255, der "
        "Rest des Werts fällt weg",
        OverModemBuffer(4, 252)},
       1},
      {"NotAnInteger",
       "[Allgemein]\nWaitStart=1.5\nWaitComma=0x10\nWaitNumber=-0x10\n[Funktionen]\nA=1\n",
       {"p.TK:2: error: WaitStart=1.5 ist keine ganze Zahl; es gilt 4000",
        "p.TK:4: error: WaitNumber=-0x10 ist keine ganze Zahl; es gilt 500"},
       1},
      {"ComFiveOpensItsLink", "[Allgemein]\nCom=5\n[Funktionen]\nA=1\n", {}, 0},
      {"ComLastPort", "[Allgemein]\nCom=255\n[Funktionen]\nA=1\n", {}, 0},
      {"ComNamesNoPort",
       "[Allgemein]\nCom=256\n[Funktionen]\nA=1\n",
       {"p.TK:2: error: Com gilt als 256 und nennt keine Schnittstelle: das Programm hält die "
        "Nummer in 8 Bit (1 bis 255) und sendet nichts"},
       1},
      {"ComWrapsAbove",
       "[Allgemein]\nCom=261\n[Funktionen]\nA=1\n",
       {"p.TK:2: warning: Com gilt als 261; das Programm hält die Nummer in 8 Bit und öffnet COM5"},
       0},
      {"ComWrapsBelow",
       "[Allgemein]\nCom=-1\n[Funktionen]\nA=1\n",
       {"p.TK:2: warning: Com gilt als -1; das Programm hält die Nummer in 8 Bit und öffnet "
        "COM255"},
       0},
      {"ComLow16Bits", "[Allgemein]\nCom=65540\n[Funktionen]\nA=1\n", {}, 0},
      {"ComPrompt",
       "[Allgemein]\nCom=65536\n[Funktionen]\nA=1\n",
       {"p.TK:2: warning: Com gilt als 0: das Programm fragt beim Start nach der Schnittstelle"},
       0},
      {"ModemInitOver20",
       "[Allgemein]\nModemInit=AT&F&C1&D2X3S0=0S7=60\nDialSuffix=12345678901234567890\n"
       "[Funktionen]\nA=1\n",
       {"p.TK:2: error: ModemInit hat 21 Zeichen; verwendet werden nur die ersten 20"},
       1},
      {"NeitherLine",
       kHead + "A=1\nB\n",
       {"p.TK:4: error: Zeile ist weder Abschnitt noch Schlüssel noch Kommentar (kein „=“; "
        "Kommentare beginnen mit „;“)"},
       1},
      {"UnknownKind",
       kHead + "A=1{x}2\n",
       {"p.TK:3: error: unbekannte Elementart „{x“ (bekannt sind {= {? {| {!): Unbekannte "
        "Funktion"},
       1},
      {"BraceAtEnd",
       kHead + "A=1{\n",
       {"p.TK:3: error: „{“ am Ende ohne Elementart: Unbekannte Funktion"},
       1},
      {"NotClosed",
       kHead + "A=1{?Nummer\n",
       {"p.TK:3: warning: Element „{?“ wird nicht mit „}“ geschlossen; es reicht bis zum Ende"},
       0},
      {"NoSuchVariable",
       "[Allgemein]\n[Variablen]\nAmt=0\n[Funktionen]\nA={=amt}{=Ant}\n",
       {"p.TK:5: error: {=Ant}: keine Variable „Ant“ (gibt einen leeren Text)"},
       1},
      {"Cycle",
       "[Allgemein]\n[Variablen]\nA=1{=B}\nB={=C}\nC={=A}\n[Funktionen]\nF={=A}\n",
       {"p.TK:3: error: Variablen verweisen im Kreis: A -> B -> C -> A",
        "p.TK:7: error: Erweiterung braucht mehr als 100 Durchläufe: Zu tief verschachtelt"},
       1},
      {"HundredPasses", Chain(100), {}, 0},
      {"PassBound",
       Chain(101),
       {"p.TK:105: error: Erweiterung braucht mehr als 100 Durchläufe: Zu tief verschachtelt"},
       1},
      {"NoAlternatives", kHead + "A={||}\n", {"p.TK:3: error: Auswahl ohne Alternativen"}, 1},
      {"AlternativeWithoutValue",
       kHead + "A={|Sofort|Sp\xE4ter=2|Nie=}\n",
       {"p.TK:3: error: Alternative „Sofort“ ohne Wert: ihre Wahl bricht den Vorgang ab",
        "p.TK:3: error: Alternative „Nie=“ ohne Wert: ihre Wahl bricht den Vorgang ab"},
       1},
      {"Shortest254",
       "[Allgemein]\nDialPrefix=\n[Variablen]\nV=12345\n[Funktionen]\nF={=V}" +
           std::string(249, '9') + "\n",
       {OverModemBuffer(6, 254)},
       0},
      {"Shortest255",
       "[Allgemein]\nDialPrefix=\n[Variablen]\nV=123456\n[Funktionen]\nF={=V}" +
           std::string(249, '9') + "\n",
       {"p.TK:6: error: schon die kürzeste Erweiterung hat 255 Zeichen (254 max.)"},
       1},
      {"ShortestChoiceAndInput",  // one character typed and the shortest value make 254
       "[Allgemein]\nDialPrefix=\n[Variablen]\nV=" + std::string(150, '8') +
           "\n[Funktionen]\nF={=V}{|lang=" + std::string(60, 'x') + "|kurz=1}{?x}" +
           std::string(102, '9') + "\n",
       {OverModemBuffer(6, 254),
        "p.TK:6: warning: mit den längsten Antworten (80 Zeichen getippt) bricht die Erweiterung "
        "ab: Zeichenkette zu lang"},
       0},
      // The body after "AT" counts; ATDT and 38 digits are 40 of it.
      {"DialLineFitsAnyModem", kHead + "F=" + std::string(38, '1') + "\n", {}, 0},
      {"DialLineOverAnyModemsBuffer",
       kHead + "F=" + std::string(39, '1') + "\n",
       {OverModemBuffer(3, 41)},
       0},
      {"DialLineWithoutAT",
       "[Allgemein]\nDialPrefix=X\n[Funktionen]\nF=" + std::string(40, '1') + "\n",
       {OverModemBuffer(4, 41)},
       0},
      {"DialLineLosesCR",
       "[Allgemein]\n[Funktionen]\nF=" + std::string(251, '9') + "\n",
       {"p.TK:3: error: schon die kürzeste Wahlzeile ist länger als 255 Zeichen und verliert "
        "ihr CR"},
       1},
      // 170 digits, 80 typed and "#" make 251; with ATDT, ";" and CR the line has 257.
      {"LongestAnswerLosesCR",
       "[Allgemein]\nDialSuffix=;\n[Funktionen]\nF=" + std::string(170, '1') + "{?Nummer}#\n",
       {OverModemBuffer(4, 175),
        "p.TK:4: warning: mit den längsten Antworten (80 Zeichen getippt) hat die Wahlzeile 257 "
        "Zeichen (255 max.): das Programm wählt sie dann nicht"},
       0},
      {"LongestAnswerFits",
       "[Allgemein]\nDialSuffix=;\n[Funktionen]\nF=" + std::string(168, '1') + "{?Nummer}#\n",
       {OverModemBuffer(4, 173)},
       0},
      {"LongestAlternativeLosesCR",
       "[Allgemein]\n[Variablen]\nV=" + std::string(193, '1') +
           "\n[Funktionen]\nF={=V}{|kurz=1|lang=" + std::string(60, '2') + "}\n",
       {OverModemBuffer(5, 196),
        "p.TK:5: warning: mit den längsten Antworten (80 Zeichen getippt) hat die Wahlzeile 258 "
        "Zeichen (255 max.): das Programm wählt sie dann nicht"},
       0},
      {"LongestAnswerOverflowsTheExpansion",
       kHead + "F=" + std::string(200, '1') + "{?Nummer}\n",
       {OverModemBuffer(3, 203),
        "p.TK:3: warning: mit den längsten Antworten (80 Zeichen getippt) bricht die Erweiterung "
        "ab: Zeichenkette zu lang"},
       0},
      {"NamelessFunction",
       kHead + "A=1\n = 2\n",
       {"p.TK:4: warning: Funktion ohne Namen wird übergangen"},
       0},
      {"NamelessKey",
       "[Allgemein]\n=1\n[Funktionen]\nA=1\n",
       {"p.TK:2: warning: Schlüssel ohne Namen wird übergangen"},
       0},
      {"EmptyFunction",
       kHead + "A=1\nB=\n",
       {"p.TK:4: warning: Funktion „B“ hat keine Vorlage und erscheint nicht in der Liste"},
       0},
      {"UnusedVariable",
       "[Allgemein]\n[Variablen]\nA={=B}\nB=1\nC=2\n[Funktionen]\nF={=A}\n",
       {"p.TK:5: warning: Variable „C“ wird nirgends verwendet"},
       0},
      {"JournalOn", "[Allgemein]\nProtokoll=1\n[Funktionen]\nA=1\n", {}, 0},
      {"JournalOff", "[Allgemein]\nProtokoll=0\n[Funktionen]\nA=1\n", {}, 0},
      {"JournalTwo",
       "[Allgemein]\nProtokoll=2\n[Funktionen]\nA=1\n",
       {"p.TK:2: warning: Protokoll=2: nur 1 schaltet das Protokoll ein, 0 aus; es bleibt aus"},
       0},
      {"JournalWord",
       "[Allgemein]\nprotokoll=ja\n[Funktionen]\nA=1\n",
       {"p.TK:2: warning: Protokoll=ja: nur 1 schaltet das Protokoll ein, 0 aus; es bleibt aus"},
       0},
      {"JournalEmpty",
       "[Allgemein]\nProtokoll=\n[Funktionen]\nA=1\n",
       {"p.TK:2: warning: Protokoll=: nur 1 schaltet das Protokoll ein, 0 aus; es bleibt aus"},
       0},
      {"UnknownSetting",
       "[Allgemein]\nWaitStrat=100\n[Funktionen]\nA=1\n",
       {"p.TK:2: warning: unbekannte Einstellung „WaitStrat“ wird nicht gelesen"},
       0},
      {"Utf16WithMark",
       "\xFF\xFE" + Utf16Le("[Allgemein]\r\n[Funktionen]\r\nA=1\r\n"),
       {"p.TK:1: error: Datei ist UTF-16 (little-endian); das Programm liest Windows-1252 und "
        "findet darin nichts: als Windows-1252 oder als UTF-8 mit BOM speichern"},
       1},
      {"Utf8WithoutBom",
       "[Allgemein]\nName=Tür\n[Funktionen]\nA=1\nÜber=2\n",
       {"p.TK:2: warning: UTF-8 ohne BOM: das Programm liest Windows-1252, „ü“ wird zu „Ã¼“ "
        "(in 2 Zeilen); als UTF-8 mit BOM oder als Windows-1252 speichern"},
       0},
      {"Cp1252Umlauts",
       "[Allgemein]\nName=T\xFCr\n[Funktionen]\n\xDC"
       "ber=2\n",
       {},
       0},
      {"CommentsAndBom",
       "\xEF\xBB\xBF; Kommentar\r\n[Allgemein]\r\nName=Tür\r\n[Funktionen]\r\nA=1\r\n",
       {},
       0},
  };
  // A hex escape takes in every hex digit that follows, which is why "\xDC" and "ber" are separate
  // literals above: joined, the "be" would become part of the escape.
  return cases;
}

// Adds nothing to the base; TEST_P needs a fixture class of its own that carries the parameter
// type.
class TkcheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(TkcheckTest, ReportsEachFindingAtItsLine) {
  const Case& c = GetParam();
  // A fresh directory for each case, so no profile of another case can be picked up.
  TempDir dir;
  dir.Write("p.TK", c.profile);
  const RunResult run = RunTkcheck(dir, {"p.TK"});
  // Compares the whole output at once: a missing, additional or reordered finding fails, not just
  // a wrong text.
  EXPECT_EQ(run.out, Lines(c.expected));
  EXPECT_EQ(run.exitCode, c.exitCode);
  // Findings go to standard output. Standard error is kept for files that cannot be read and for
  // wrong calls, so it must be empty here even when there are errors in the profile.
  EXPECT_EQ(run.err, "");
}

// The lambda replaces GoogleTest's running numbers with the case's name, giving for example
// Cases/TkcheckTest.ReportsEachFindingAtItsLine/ComPrompt, so that a single case can be filtered
// by name.
INSTANTIATE_TEST_SUITE_P(Cases, TkcheckTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Tkcheck, DemoProfileChecksClean) {
  TempDir dir;
  // The path is absolute because the run takes place in the empty temporary directory, not in the
  // source tree.
  const RunResult run = RunTkcheck(dir, {std::string(ZV_SOURCE_DIR) + "/profiles/Demo.TK"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(Tkcheck, UnreadableFileEndsWithTwoAfterCheckingTheOthers) {
  TempDir dir;
  dir.Write("bad.TK", "[Allgemein]\n");
  // The missing file comes first, so the finding for bad.TK proves that the run goes on after a
  // failure. Alone, bad.TK would end with 1; the unreadable file outranks that with 2.
  const RunResult run = RunTkcheck(dir, {"missing.TK", "bad.TK"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "missing.TK: error: kann nicht gelesen werden: No such file or directory\n");
  EXPECT_EQ(run.out, "bad.TK:1: error: Abschnitt [Funktionen] fehlt\n");
}

// A pipe that nobody writes would hold a plain read for ever.
TEST(Tkcheck, WhatIsNoFileIsNamedAndNeverWaitedFor) {
  TempDir dir;
  // Asserted, not expected: without the pipe the run would report a missing file and the test
  // would no longer be about pipes. Opening a pipe for reading normally blocks until somebody
  // opens it for writing.
  ASSERT_EQ(mkfifo(dir.Path("pipe.TK").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.Path("folder.TK").c_str(), 0755), 0);
  const RunResult run = RunTkcheck(dir, {"pipe.TK", "/dev/null", "folder.TK"});
  // Checked first and fatally, so a run that hangs is reported as such and not as a mismatch of
  // texts.
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 2);
  // One line for each argument, in the order given. The folder's ending is the system's own text
  // for the failed read, the other two are worded by tkcheck.
  EXPECT_EQ(run.err,
            Lines({"pipe.TK: error: kann nicht gelesen werden: eine benannte Pipe (FIFO), keine "
                   "Datei",
                   "/dev/null: error: kann nicht gelesen werden: ein Gerät, keine Datei",
                   "folder.TK: error: kann nicht gelesen werden: Is a directory"}));
  EXPECT_EQ(run.out, "");
}

TEST(Tkcheck, ListShowsEveryFunctionWithItsDialLine) {
  TempDir dir;
  // Ziel leads on to an input, so {=Ziel} has to be expanded twice before it shows as
  // <Zielrufnummer>. Kaputt holds an unknown kind of element on purpose.
  dir.Write("p.TK",
            "[Allgemein]\nDialSuffix=;\n[Variablen]\nZiel={?Zielrufnummer}\n"
            "[Funktionen]\nUmleitung={!Umleitung einschalten?}*21*{|Sofort=1|Bei besetzt=2}*"
            "{=Ziel}#\nAus=#21#\nKaputt={=Ziel}{x}\n");
  const RunResult run = RunTkcheck(dir, {"--list", "p.TK"});
  // The question gets a line of its own and leaves nothing in the dial line, while the
  // alternatives stay in place within brackets. A function that cannot be expanded keeps its name
  // and shows the error below it.
  EXPECT_EQ(run.out, Lines({"Umleitung", "  Frage: Umleitung einschalten?",
                            "  ATDT*21*[Sofort=1 | Bei besetzt=2]*<Zielrufnummer>#;", "Aus",
                            "  ATDT#21#;", "Kaputt", "  Fehler: Unbekannte Funktion: {=Ziel}{x}"}));
  // Listing succeeds even with a broken function in it; the plain check ends with 1 for the same
  // kind of error.
  EXPECT_EQ(run.exitCode, 0);
}

// The list stands in for each answer with a placeholder of the shortest answer's length,
// so a function lists whole exactly when the check finds its shortest expansion whole.
TEST(Tkcheck, ListAgreesWithTheCheckAtTheLimit) {
  TempDir dir;
  const auto nines = [](std::size_t n) { return std::string(n, '9'); };
  // The first three functions come to exactly 254: 1 + 253, 3 + 251, and 1 + 253 with kurz. ZuLang
  // has 1 + 1 + 253 = 255, one too many. In Weiter both values have seven characters as written,
  // and the list follows a, whose element becomes <Ziel>. The empty DialPrefix keeps ATDT from
  // pushing the dial lines past their own limit.
  dir.Write("p.TK", "[Allgemein]\nDialPrefix=\n[Variablen]\nA=" + nines(253) + "\nB=" + nines(251) +
                        "\nC=" + nines(247) +
                        "\n[Funktionen]\nEingabe={?Nummer}{=A}\nDrei={?a}{?b}{?c}{=B}\n"
                        "Auswahl={|lang=12345|kurz=1}{=A}\n"
                        // The shortest value holds an element: it expands on as in the check.
                        "Weiter={|b=1234567|a={?Ziel}}{=C}\n"
                        "ZuLang={?x}9{=A}\n");
  const RunResult check = RunTkcheck(dir, {"p.TK"});
  EXPECT_EQ(check.exitCode, 1);
  std::vector<std::string> errors;
  // Keeps the errors alone, since lines this long also draw warnings that do not matter here. end
  // gets its value in the condition before it is used, and text after the last newline would not
  // be looked at.
  for (std::size_t at = 0, end; (end = check.out.find('\n', at)) != std::string::npos; at = end + 1)
    if (const std::string line = check.out.substr(at, end - at);
        line.find(": error: ") != std::string::npos)
      errors.push_back(line);
  EXPECT_EQ(errors, (std::vector<std::string>{"p.TK:12: error: schon die kürzeste Erweiterung hat "
                                              "255 Zeichen (254 max.)"}));

  const RunResult list = RunTkcheck(dir, {"--list", "p.TK"});
  // The placeholders are longer in print than the answers they stand for: <Nummer> counts as one
  // character in the expansion. The limit is thus applied before the names are filled in.
  EXPECT_EQ(
      list.out,
      Lines({"Eingabe", "  <Nummer>" + nines(253), "Drei", "  <a><b><c>" + nines(251), "Auswahl",
             "  [lang=12345 | kurz=1]" + nines(253), "Weiter", "  <Ziel>" + nines(247), "ZuLang",
             "  Fehler: Zeichenkette zu lang (255 Zeichen max.)"}));
  EXPECT_EQ(list.exitCode, 0);
}

// Placeholders are bytes that the profile does not hold: the profile's own bytes pass
// through, every one of them.
TEST(Tkcheck, ListKeepsEveryByteOfTheProfile) {
  TempDir dir;
  std::string all;
  // The bytes left out are those with a meaning in a template, and 0x7F. What lies below 0x21 does
  // not occur in the profile either, apart from the newline, so there are bytes free for
  // placeholders. b is an int because a char type could not pass 0xFF to end the loop.
  for (int b = 0x21; b <= 0xFF; ++b)
    if (b != '{' && b != '}' && b != '|' && b != '=' && b != 0x7F) all += static_cast<char>(b);
  dir.Write("p.TK", "[Allgemein]\nDialPrefix=\n[Funktionen]\nF=" + all.substr(0, 100) +
                        "{?Frage}{|a=1|b=2}\nG=" + all.substr(100) + "{?Frage}\n");
  const RunResult list = RunTkcheck(dir, {"--list", "p.TK"});
  // The profile is Windows-1252 and the output UTF-8, so the expected bytes are converted in the
  // same way before they are compared.
  EXPECT_EQ(list.out, Lines({"F", "  " + Cp1252ToUtf8(all.substr(0, 100)) + "<Frage>[a=1 | b=2]",
                             "G", "  " + Cp1252ToUtf8(all.substr(100)) + "<Frage>"}));
}

// A profile that holds every byte leaves none for a placeholder: the list then shows the
// check's own answers.
TEST(Tkcheck, ListWithoutAFreeByteShowsTheCheckedAnswers) {
  TempDir dir;
  // A comment can carry any byte without adding a finding or a function, and it may stand before
  // the first section. CR and LF are skipped because they belong to line ends.
  std::string comment = ";";
  for (int b = 1; b <= 0xFF; ++b)
    if (b != '\r' && b != '\n') comment += static_cast<char>(b);
  dir.Write("p.TK", comment + "\n[Allgemein]\n[Funktionen]\nF={?Frage}{|a=12|b=3}\nG={|a|b}\n");
  const RunResult list = RunTkcheck(dir, {"--list", "p.TK"});
  // The input is answered with "0" and the choice with its shortest value, 3 and not 12, which
  // gives ATDT03. The alternatives of G have no values, so choosing one aborts the expansion.
  EXPECT_EQ(list.out, Lines({"F", "  ATDT03", "G", "  Fehler: Vorgang abgebrochen"}));
  EXPECT_EQ(list.exitCode, 0);
}

TEST(Tkcheck, ListOfTheDemoProfileHasEveryFunction) {
  TempDir dir;
  const RunResult run =
      RunTkcheck(dir, {"--list", std::string(ZV_SOURCE_DIR) + "/profiles/Demo.TK"});
  EXPECT_EQ(run.exitCode, 0);
  // The sought text runs across three lines, so it also proves that the question and the dial line
  // stand directly below their function.
  EXPECT_NE(run.out.find("Rufumleitung sofort ein\n  Frage: Rufumleitung einschalten?\n"
                         "  ATDT*21*<Zielrufnummer>#;\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("System-PIN ändern\n  ATDT**<System-PIN der Anlage>*99*<Neue "
                         "System-PIN>#;\n"),
            std::string::npos);
  int names = 0;
  // Counts dial lines by their indentation and prefix. The ++i steps past the match just found;
  // without it find would return the same place for ever.
  for (std::size_t i = 0; (i = run.out.find("\n  ATDT", i)) != std::string::npos; ++i) ++names;
  // Tied to the demo profile: a function added there or removed changes this number.
  EXPECT_EQ(names, 13);
}

TEST(Tkcheck, HelpVersionAndBadUse) {
  TempDir dir;
  const RunResult help = RunTkcheck(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // so. The rest of the help may change freely.
  EXPECT_EQ(help.out.rfind("Aufruf: tkcheck DATEI...\n", 0), 0u);
  const RunResult version = RunTkcheck(dir, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("tkcheck ", 0), 0u);
  // A wrong call is no unreadable file: scripts tell the two apart.
  const RunResult bad = RunTkcheck(dir, {"--frobnicate", "p.TK"});
  EXPECT_EQ(bad.exitCode, 64);
  EXPECT_EQ(bad.err.rfind("tkcheck: unbekannte Option: --frobnicate\n", 0), 0u);
  // The usage text for a wrong call must itself explain the exit code that the test has just seen.
  EXPECT_NE(bad.err.find("64 bei falschem Aufruf"), std::string::npos);
  EXPECT_EQ(RunTkcheck(dir, {}).exitCode, 64);
  // --list takes one profile. Neither file exists, so 64 instead of 2 shows that the call is
  // judged before any file is opened.
  EXPECT_EQ(RunTkcheck(dir, {"--list", "a.TK", "b.TK"}).exitCode, 64);
}

}  // namespace
}  // namespace zv::test
