/*
 * Reports errors as a line on standard error and, while boxesShown is true, in a modal stop box as
 * well. GuardedCall runs a handler through a plain function pointer and turns the exceptions it
 * catches into a ShowError call, or into silence for EAbort.
 */
#include "ui/ErrorDisplay.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <new>

#include "desktop/DialogOwner.h"
#include "desktop/QtText.h"
#include "text/Cp1252.h"
#include "text/Diagnostics.h"
#include "text/Errors.h"
#include "text/Messages.h"

namespace zv {

namespace {
bool boxesShown = true;
}  // namespace

void SetErrorBoxes(bool shown) {
  boxesShown = shown;
}

std::string ApplicationTitle() {
  const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  if (base.isEmpty()) return {};
  // Only the rest is lowered, the first letter stays as it is: PROGRAM gives Program, myTool gives
  // mytool.
  return FromQ(base.left(1) + base.mid(1).toLower());
}

void ShowStopBox(std::string_view caption, std::string_view message, bool onTop) {
  QMessageBox box(QMessageBox::Critical, ToQ(caption), ToQ(message), QMessageBox::NoButton,
                  DialogOwner());
  if (onTop) {
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
  }
  box.setTextFormat(Qt::PlainText);
  box.addButton(ToQ(msg::OkButton), QMessageBox::AcceptRole);
  box.exec();
}

void ShowError(std::string_view message) {
  // Written before the box, since exec blocks until the box is closed.
  diag::WriteLine(Cp1252ToUtf8(message));
  if (boxesShown) ShowStopBox(ApplicationTitle(), message);
}

bool GuardedCall(void (*thunk)(void*), void* context) {
  try {
    thunk(context);
    return true;
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    ShowError(e.Message());
  } catch (const std::bad_alloc&) {
    ShowError(msg::OutOfMemory);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  // Reached after every caught exception, the silent EAbort included.
  return false;
}

}  // namespace zv
