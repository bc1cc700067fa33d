// The history of scenes: Back and Forward, a new step after Back dropping
// the entries ahead, the same scene drawn twice kept once, and runs of
// wheel notches or arrow presses less than half a second apart merged into
// one entry. Each row is a script of steps with its times and the entries
// and the current scene it must leave.

#include <QtTest>

#include <chrono>
#include <string>
#include <vector>

#include "navigation/History.h"

using namespace quarvel;
using namespace std::chrono_literals;

namespace {

// Scene number k: a region that tells it apart.
Scene Numbered(int k) {
    Scene scene;
    scene.region = {static_cast<Single>(k), static_cast<Single>(k + 1), 0.0f, 0.75f};
    scene.steps = 500;
    scene.iterations = 100;
    scene.client = {1280, 1005};
    return scene;
}

// One action of a script: "o3@0" a step of kind Other to scene 3 at 0 ms,
// "w4@100" a wheel step, "a5@900" an arrow step, "p6@0" a pan drag's first
// step and "d7@50" one that goes on with the drag, "b" Back, "f" Forward.
struct Action {
    char what = 'o';
    int scene = 0;
    int ms = 0;
};

std::vector<Action> Parse(const QString& script) {
    std::vector<Action> actions;
    for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
        Action a;
        a.what = static_cast<char>(word.at(0).toLatin1());
        if (a.what != 'b' && a.what != 'f') {
            const int at = word.indexOf(u'@');
            a.scene = word.mid(1, at - 1).toInt();
            a.ms = word.mid(at + 1).toInt();
        }
        actions.push_back(a);
    }
    return actions;
}

StepKind KindOf(char what) {
    switch (what) {
        case 'w':
            return StepKind::Wheel;
        case 'a':
            return StepKind::Arrow;
        case 'p':
            return StepKind::PanDrag;
        case 'd':
            return StepKind::PanDragOn;
        default:
            return StepKind::Other;
    }
}

int NumberOf(const Scene& scene) {
    return static_cast<int>(scene.region.XLow);
}

}  // namespace

class TestHistory : public QObject {
    Q_OBJECT

  private slots:
    void scripts_data();
    void scripts();
    void backAndForwardAtTheEnds();
};

void TestHistory::scripts_data() {
    QTest::addColumn<QString>("script");
    // The scenes Back gives from the end of the script until the first,
    // then the scenes Forward gives from there to the last.
    QTest::addColumn<QString>("backs");
    QTest::addColumn<QString>("forwards");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("size");

    QTest::newRow("one step each") << "o1@0 o2@10 o3@20" << "2 1" << "2 3" << 3 << 3;
    QTest::newRow("the same scene twice is kept once") << "o1@0 o1@5000 o2@6000" << "1" << "2"
                                                       << 2 << 2;
    QTest::newRow("a run of notches is one entry")
        << "o1@0 w2@1000 w3@1300 w4@1700 w5@2100" << "1" << "5" << 5 << 2;
    QTest::newRow("a pause of half a second starts a new entry")
        << "o1@0 w2@1000 w3@1499 w4@1999 w5@2400" << "3 1" << "3 5" << 5 << 3;
    QTest::newRow("a run of arrow presses is one entry")
        << "o1@0 a2@100 a3@200 a4@300" << "1" << "4" << 4 << 2;
    QTest::newRow("an arrow press after notches is a new entry")
        << "o1@0 w2@100 a3@200 a4@300" << "2 1" << "2 4" << 4 << 3;
    QTest::newRow("other steps never merge") << "o1@0 o2@1 o3@2" << "2 1" << "2 3" << 3 << 3;
    QTest::newRow("a step of another kind ends the run")
        << "o1@0 w2@100 o3@200 w4@300 w5@400" << "3 2 1" << "2 3 5" << 5 << 4;
    QTest::newRow("a new step after Back drops the entries ahead")
        << "o1@0 o2@10 o3@20 b b o4@30" << "1" << "4" << 4 << 2;
    QTest::newRow("Back then Forward keeps them") << "o1@0 o2@10 o3@20 b b f" << "1" << "2 3"
                                                  << 2 << 3;
    QTest::newRow("a notch after Back does not merge into the entry gone back to")
        << "o1@0 w2@100 w3@200 b w4@300 w5@400" << "1" << "5" << 5 << 2;
    QTest::newRow("the scene gone back to drawn again keeps the entries ahead")
        << "o1@0 o2@10 b o1@20" << "" << "2" << 1 << 2;
    QTest::newRow("a run back at its start leaves no entry")
        << "o1@0 w2@100 w1@200 w3@300" << "1" << "3" << 3 << 2;
    QTest::newRow("a pan drag is one entry however slow")
        << "o1@0 p2@100 d3@200 d4@5000 d5@60000" << "1" << "5" << 5 << 2;
    QTest::newRow("the next drag is a new entry")
        << "o1@0 p2@100 d3@200 p4@300 d5@400" << "3 1" << "3 5" << 5 << 3;
    QTest::newRow("a drag goes on after a notch between as a new entry")
        << "o1@0 p2@100 w3@150 d4@200 d5@300" << "3 2 1" << "2 3 5" << 5 << 4;
    QTest::newRow("a drag back at its start leaves no entry")
        << "o1@0 p2@100 d1@200 d3@300 d4@400" << "1" << "4" << 4 << 2;
    QTest::newRow("a drag's steps after Back are one new entry")
        << "o1@0 o2@10 p3@20 b d4@30 d5@40" << "2 1" << "2 5" << 5 << 3;
    QTest::newRow("time going backwards does not merge")
        << "o1@0 w2@1000 w3@900" << "2 1" << "2 3" << 3 << 3;
}

void TestHistory::scripts() {
    QFETCH(QString, script);
    QFETCH(QString, backs);
    QFETCH(QString, forwards);
    QFETCH(int, current);
    QFETCH(int, size);

    const History::Clock::time_point origin{};
    History history;
    for (const Action& a : Parse(script)) {
        if (a.what == 'b') {
            QVERIFY(history.Back());
        } else if (a.what == 'f') {
            QVERIFY(history.Forward());
        } else {
            history.Step(Numbered(a.scene), KindOf(a.what),
                         origin + std::chrono::milliseconds(a.ms));
        }
    }
    QVERIFY(history.Current());
    QCOMPARE(NumberOf(*history.Current()), current);
    QCOMPARE(static_cast<int>(history.Size()), size);

    QStringList wentBack;
    while (const auto scene = history.Back()) {
        wentBack << QString::number(NumberOf(*scene));
    }
    QCOMPARE(wentBack.join(u' '), backs);
    QStringList wentForward;
    while (const auto scene = history.Forward()) {
        wentForward << QString::number(NumberOf(*scene));
    }
    QCOMPARE(wentForward.join(u' '), forwards);
    QCOMPARE(static_cast<int>(history.Size()), size);
}

void TestHistory::backAndForwardAtTheEnds() {
    History history;
    QVERIFY(!history.Current());
    QVERIFY(!history.Back());
    QVERIFY(!history.Forward());
    history.Step(Numbered(1), StepKind::Wheel, History::Clock::time_point{});
    QVERIFY(!history.Back());
    QVERIFY(!history.Forward());
    QCOMPARE(NumberOf(*history.Current()), 1);
    // A scene differs by its steps, its limit and its size as well.
    Scene other = Numbered(1);
    other.steps = 1145;
    history.Step(other, StepKind::Other, History::Clock::time_point{} + 10s);
    QCOMPARE(static_cast<int>(history.Size()), 2);
    QCOMPARE(history.Back()->steps, Integer{500});
}

QTEST_APPLESS_MAIN(TestHistory)
#include "tst_history.moc"
