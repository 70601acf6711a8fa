/*
 * Prints each function's name, then its confirmation questions, then its dial line or the error
 * that prevented it, running the program's own expansion with dialogs that answer with
 * placeholders.
 */
#include "tkcheck/Lister.h"

#include "core/DialLine.h"
#include "core/Protocol.h"
#include "core/Template.h"
#include "profile/Settings.h"
#include "text/Cp1252.h"
#include "text/Errors.h"
#include "text/Messages.h"
#include "tkcheck/CheckMessages.h"
#include "tkcheck/ProbeDialogs.h"

namespace zv::check {

void ListFunctions(TIniFile& ini, std::ostream& out) {
  TSettings settings;
  TStringList variables;
  TStringList functions;
  LoadSettingsFrom(ini, settings, variables, functions);
  const std::vector<char> freeBytes = ListingDialogs::FreeBytes(ini.Text());
  for (int f = 0; f < functions.Count(); ++f) {
    out << Cp1252ToUtf8(FunctionName(functions, f)) << '\n';
    // Fresh for each function, so questions don't carry over; declared outside the try so that
    // those asked before a failure are still printed.
    ListingDialogs dialogs(freeBytes);
    std::string shown;
    try {
      std::string line = DialLine(settings, ExpandFunction(f, functions, variables, dialogs));
      // The CR belongs to the modem command and would disturb the terminal output.
      if (!line.empty() && line.back() == protocol::CR) line.pop_back();
      shown = "  " + dialogs.Resolve(line);
    } catch (const EAbort&) {
      // a choice with no value to pick, where no placeholder was left to stand in
      shown = ListError + std::string(msg::OperationCancelled);
    } catch (const Exception& e) {
      shown = ListError + e.Message();
    }
    for (const std::string& question : dialogs.Questions())
      out << Cp1252ToUtf8(ConfirmLine + question) << '\n';
    out << Cp1252ToUtf8(shown) << '\n';
  }
}

}  // namespace zv::check
