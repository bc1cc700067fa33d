// The table of the display window's commands and what is made or checked
// from it: the key section of --help, the README's key table and the
// manual page's key entries.

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "actions/DisplayActions.h"
#include "render/CommandLine.h"

using namespace quarvel;

namespace {

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString ReadFile(const char* path) {
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Every key text of the table, with the row it is in.
QList<std::pair<QString, const ActionRow*>> AllKeys() {
    QList<std::pair<QString, const ActionRow*>> keys;
    for (const ActionRow& row : kDisplayActions) {
        for (const std::string_view key : row.keys) {
            if (!key.empty()) {
                keys.append({Text(key), &row});
            }
        }
    }
    return keys;
}

}  // namespace

class DisplayActionsTest : public QObject {
    Q_OBJECT

  private slots:
    void rowsAreWhole();
    void helpListsEveryKey();
    void readmeHoldsTheKeyTable();
    void manPageNamesEveryKey();
};

void DisplayActionsTest::rowsAreWhole() {
    QSet<QString> keys;
    QSet<QString> names;
    for (const auto& [key, row] : AllKeys()) {
        QVERIFY2(!keys.contains(key), qPrintable(key + " is in two rows"));
        keys.insert(key);
    }
    for (const ActionRow& row : kDisplayActions) {
        QVERIFY2(!row.keys[0].empty(), row.name.data());
        QVERIFY2(!row.help.empty(), row.name.data());
        QVERIFY2(!names.contains(Text(row.name)), row.name.data());
        names.insert(Text(row.name));
        // A row in a menu has a text with an access key; one outside has none.
        QCOMPARE(row.menu == Menu::None, row.menuText.empty());
        QVERIFY(row.menu == Menu::None || row.menuText.find('&') != std::string_view::npos);
        // Esc is the one key that only applies while a zoom drag is made.
        QCOMPARE(row.when == When::ZoomDrag, row.id == Action::CancelZoom);
    }
}

void DisplayActionsTest::helpListsEveryKey() {
    const std::string keys = KeysHelp();
    // Worked by hand: the keys in a column of 20 after two spaces, the text
    // beside them; "Backspace, Alt+Left" is 19 wide, one space follows;
    // "Shift+Backspace, Alt+Right" is 26 wide, its text goes below, at 22.
    QVERIFY(keys.starts_with("Keys in the display window:\n"));
    QVERIFY(keys.find("\n  Esc                 cancel the zoom being dragged\n") !=
            std::string::npos);
    QVERIFY(keys.find("\n  Backspace, Alt+Left go back to the scene drawn before\n") !=
            std::string::npos);
    QVERIFY(keys.find("\n  Shift+Backspace, Alt+Right\n"
                      "                      go forward again after going back\n") !=
            std::string::npos);
    QVERIFY(keys.find("\n  +, =                zoom in about the centre, as a wheel notch\n") !=
            std::string::npos);
    // The heading, one line for each row, and a second for the one row
    // whose keys outrun the column (Forward; "Menu, Shift+F10" is 15).
    const auto lines = static_cast<std::size_t>(std::count(keys.begin(), keys.end(), '\n'));
    QCOMPARE(lines, 1 + kDisplayActions.size() + 1);
    // --help ends with it.
    QVERIFY(CommandLineHelp().ends_with("\n\n" + keys));
}

void DisplayActionsTest::readmeHoldsTheKeyTable() {
    // The README's table of keys is the table's own, row for row.
    QString table = QStringLiteral("| Keys | Command |\n|---|---|\n");
    for (const ActionRow& row : kDisplayActions) {
        QStringList keys;
        for (const std::string_view key : row.keys) {
            if (!key.empty()) {
                keys.append(QLatin1Char('`') + Text(key) + QLatin1Char('`'));
            }
        }
        table +=
            QStringLiteral("| %1 | %2 |\n").arg(keys.join(QStringLiteral(", ")), Text(row.help));
    }
    const QString readme = ReadFile(QUARVEL_README);
    QVERIFY(!readme.isEmpty());
    QVERIFY2(readme.contains(table), qPrintable("the README lacks the key table:\n" + table));
}

void DisplayActionsTest::manPageNamesEveryKey() {
    // The names in the headings of the display window's entries: the line
    // after each .TP, its macro, quotes and commas dropped, \- a minus.
    const QString page = ReadFile(QUARVEL_MAN_PAGE);
    const qsizetype from = page.indexOf(QStringLiteral(".SS \"Display window\""));
    QVERIFY(from >= 0);
    const qsizetype to = page.indexOf(QStringLiteral("\n.SH"), from);
    const QStringList lines = page.mid(from, to - from).split(QLatin1Char('\n'));
    QSet<QString> named;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != QStringLiteral(".TP")) {
            continue;
        }
        QString heading = lines[i + 1];
        heading.remove(QRegularExpression(QStringLiteral("^\\.[A-Z]+ ")));
        heading.replace(QStringLiteral("\\-"), QStringLiteral("-"));
        heading.remove(QLatin1Char('"'));
        for (const QString& name :
             heading.split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts)) {
            named.insert(name);
        }
    }
    for (const auto& [key, row] : AllKeys()) {
        QVERIFY2(named.contains(key), qPrintable("the manual page does not name " + key));
    }
}

QTEST_GUILESS_MAIN(DisplayActionsTest)
#include "tst_displayactions.moc"
