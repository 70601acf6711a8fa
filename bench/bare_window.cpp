// The yardstick of the start-up benchmark: a bare Qt window of the main window's size
// with a list of the given lines. It writes "window shown" to standard error after its
// first paint, as the program does with QT_LOGGING_RULES="zv.start=true", and stays
// until it is ended.
#include <QApplication>
#include <QEvent>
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

}  // namespace

int main(int argc, char** argv) {
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  Window window;
  window.resize(600, 420);
  auto* list = new QListWidget(&window);
  list->setGeometry(24, 32, 409, 313);
  for (int i = 1; i < argc; ++i) list->addItem(QString::fromLocal8Bit(argv[i]));
  list->setCurrentRow(0);
  window.show();
  return QApplication::exec();
}
