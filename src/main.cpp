#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentile Studio"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zentile Studio"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
