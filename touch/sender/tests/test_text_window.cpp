// A window of known text for the accessibility test: a read-only text view
// at the screen's top left. Once shown it writes the screen point in the
// middle of the word "brown" to the file named by its first argument.

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QTextEdit view;
    view.setReadOnly(true);
    view.setPlainText(QStringLiteral("The quick brown fox jumps\nover the lazy dog."));
    QFont font = view.font();
    font.setPointSize(20);
    view.setFont(font);
    view.move(0, 0);
    view.resize(600, 160);
    view.show();
    QTimer::singleShot(500, [&] {
        QTextCursor at(view.document());
        at.setPosition(12);  // inside "brown"
        const QRect character = view.cursorRect(at);
        const QPoint point = view.viewport()->mapToGlobal(character.center());
        if (std::FILE* file = std::fopen(argv[1], "w")) {
            std::fprintf(file, "%d %d\n", point.x(), point.y());
            std::fclose(file);
        }
    });
    return app.exec();
}
