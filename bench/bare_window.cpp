// The yardsticks of the start-up benchmark: a bare Qt window of the main window's size
// with a list of the given lines (bare_window), and its design twin, which also draws
// the program's two designed faces at their designed size, Liberation Sans 12 px for the
// window and its list and Liberation Mono 12 px for the two displays (design_twin,
// ZV_DESIGN_FACES). It writes "window shown" to standard error after its first paint,
// as the program does with QT_LOGGING_RULES="zv.start=true", and stays until it is ended.
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class Window : public QWidget {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      QTimer::singleShot(0, [] { std::fputs("window shown\n", stderr); });
    }
    return QWidget::event(e);
  }

 private:
  bool painted_ = false;
};

#ifdef ZV_DESIGN_FACES
QFont Face(const char* family) {
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(12);
  return f;
}

// A display of the modem exchange at its place, sized to its text.
void AddDisplay(QWidget& window, const char* text, int x, int y) {
  auto* label = new QLabel(QString::fromLatin1(text), &window);
  label->setFont(Face("Liberation Mono"));
  label->move(x, y);
  label->adjustSize();
}
#endif

}  // namespace

int main(int argc, char** argv) {
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  Window window;
#ifdef ZV_DESIGN_FACES
  window.setFont(Face("Liberation Sans"));
#endif
  window.resize(600, 420);
  auto* list = new QListWidget(&window);
  list->setGeometry(24, 32, 409, 313);
  for (int i = 1; i < argc; ++i) list->addItem(QString::fromLocal8Bit(argv[i]));
  list->setCurrentRow(0);
#ifdef ZV_DESIGN_FACES
  AddDisplay(window, " ", 448, 120);
  AddDisplay(window, "Keine Antwort", 448, 176);
#endif
  window.show();
  return QApplication::exec();
}
