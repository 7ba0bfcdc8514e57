// A window of known text for the accessibility tests: a read-only text view
// at the screen's top left. Once shown it writes the screen points in the
// middle of the characters it is given, one "x y" line each, to the file
// named by its first argument.
//   mv_touch_sender_test_window POINT_FILE [TEXT INDEX...]
// Without a text: "The quick brown fox jumps\nover the lazy dog." and
// character 11 (the "r" of "brown").

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QString text = QStringLiteral("The quick brown fox jumps\nover the lazy dog.");
    std::vector<int> characters = {11};
    if (argc >= 4) {
        text = QString::fromUtf8(argv[2]);
        characters.clear();
        for (int i = 3; i < argc; ++i) characters.push_back(std::atoi(argv[i]));
    }
    QTextEdit view;
    view.setReadOnly(true);
    view.setPlainText(text);
    QFont font = view.font();
    font.setPointSize(20);
    view.setFont(font);
    view.move(0, 0);
    view.resize(600, 160);
    view.show();
    QTimer::singleShot(500, [&] {
        // Written whole under another name, so a reader never sees half of it.
        const std::string partial = std::string(argv[1]) + ".partial";
        std::FILE* file = std::fopen(partial.c_str(), "w");
        if (!file) return;
        for (int character : characters) {
            QTextCursor at(view.document());
            at.setPosition(character);
            // The middle of the character after the position.
            QTextCursor next(at);
            next.movePosition(QTextCursor::NextCharacter);
            const QRect left = view.cursorRect(at), right = view.cursorRect(next);
            const QPoint inside((left.center().x() + right.center().x()) / 2, left.center().y());
            const QPoint point = view.viewport()->mapToGlobal(inside);
            std::fprintf(file, "%d %d\n", point.x(), point.y());
        }
        std::fclose(file);
        std::rename(partial.c_str(), argv[1]);
    });
    return app.exec();
}
