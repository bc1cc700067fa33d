// The colouring in the display window: palettes on keys colour the shown
// picture again from its kept outcomes without a plot (the default
// engine's, once it draws by a gradient, and the deep engine's), each
// picture the formula's colours of the counts the command line's render
// gives; the transfer key, colour cycling's frames, the gradient editor
// (a mark dragged, a key added and removed, the picture following), the
// engine's own colouring back, and the colouring in the copied command
// line and the history.

#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>

#include <map>
#include <vector>

#include "colour/Palettes.h"
#include "deep/DeepPaint.h"
#include "render/Render.h"
#include "support/GradientFormula.h"
#include "support/GuiSupport.h"
#include "windows/GradientEditor.h"
#include "windows/frmDisplay.h"

using namespace quarvel;
using namespace quarvel::testing;

namespace {

const Texts kTexts{"-2", "1", "-1.5", "1.5", "300", "60"};


// Where the window's picture differs from the colouring's colours of
// `counts` (the pixels without a sample point in the background), or an
// empty text.
QString Mismatch(frmDisplay& d, const std::vector<std::int32_t>& counts, std::int32_t limit,
                 const Colouring& colouring) {
    const QImage shown = d.ClientPicture().convertToFormat(QImage::Format_RGB32);
    const QRgb background = Background(d);
    const int width = shown.width();
    // The formula counts the whole picture for each count: once per count.
    std::map<std::int32_t, Colour> formula;
    for (int j = 0; j < shown.height(); ++j) {
        for (int i = 0; i < width; ++i) {
            const std::int32_t n = counts[static_cast<std::size_t>(j) * width + i];
            auto found = formula.find(n);
            if (found == formula.end()) {
                found = formula.emplace(n, FormulaColour(colouring, n, limit, counts)).first;
            }
            const Colour c = found->second;
            const QRgb want = n == -2 ? background : qRgb(RedOf(c), GreenOf(c), BlueOf(c));
            if (shown.pixel(i, j) != want) {
                return QString("pixel (%1, %2), count %3: %4 instead of %5")
                    .arg(i).arg(j).arg(n).arg(shown.pixel(i, j), 8, 16).arg(want, 8, 16);
            }
        }
    }
    return {};
}

}  // namespace

class ColourKeysTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { StartProgramOnce(); }
    void init() { StartWithTexts(kTexts); }
    void cleanup() { QVERIFY(EndWithPlotStopped()); }

    void palettesRecolourTheDefaultEngine();
    void editorAndCyclingRecolour();
    void deepPalettesRecolourTheFrame();
};

void ColourKeysTest::palettesRecolourTheDefaultEngine() {
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QVERIFY(WaitForPlot());
    std::vector<std::int32_t> counts;
    RenderPicture(ToPlotTexts(kTexts), d->size(), &counts);
    int plots = 0;
    connect(&d->Controller(), &ViewController::plotStarted, d, [&plots] { ++plots; });

    // From the red rule: the picture is drawn once more, keeping its counts.
    PressKey(*d, Qt::Key_P);
    QVERIFY(WaitForPlot());
    QCOMPARE(plots, 1);
    Colouring colouring = deep::DeepColouring();
    QCOMPARE(*d->Controller().Colours().Chosen(), colouring);
    QString mismatch = Mismatch(*d, counts, 60, colouring);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(d->Controller().Colours().KeptBytes() >= counts.size() * 4);

    // Then every palette and transfer colours without a plot.
    for (int press = 0; press < 3; ++press) {
        PressKey(*d, Qt::Key_P);
        colouring.gradient = NextBuiltInGradient(colouring.gradient.name, 1);
        QVERIFY(!d->Plotting());
        mismatch = Mismatch(*d, counts, 60, colouring);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
    PressKey(*d, Qt::Key_P, Qt::ShiftModifier);
    colouring.gradient = NextBuiltInGradient(colouring.gradient.name, -1);
    PressKey(*d, Qt::Key_T);
    colouring.transfer = Transfer::Linear;  // after the histogram
    QVERIFY(!d->Plotting());
    mismatch = Mismatch(*d, counts, 60, colouring);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(plots, 1);

    // The copied command line and the history carry it.
    PressKey(*d, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString command = QGuiApplication::clipboard()->text();
    QVERIFY2(command.contains(" --colouring 'gradient,linear,smooth,density=3,offset=0,"
                              "interior=#000000' --palette " +
                              QString::fromStdString(colouring.gradient.name)),
             qPrintable(command));
    QCOMPARE(d->Controller().CurrentScene().colouring, std::optional<Colouring>(colouring));
    PressKey(*d, Qt::Key_Backspace);
    QVERIFY(WaitForPlot());
    QCOMPARE(d->Controller().Colours().Chosen()->transfer, Transfer::Histogram);

    // The engine's own colouring: the red rule's picture, drawn again.
    PressKey(*d, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    QVERIFY(!d->Controller().Colours().Chosen());
    const QImage red = RenderPicture(ToPlotTexts(kTexts), d->size());
    QCOMPARE(d->ClientPicture().convertToFormat(QImage::Format_RGB32),
             red.convertToFormat(QImage::Format_RGB32));
}

void ColourKeysTest::editorAndCyclingRecolour() {
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QVERIFY(WaitForPlot());
    std::vector<std::int32_t> counts;
    RenderPicture(ToPlotTexts(kTexts), d->size(), &counts);
    PressKey(*d, Qt::Key_P);
    QVERIFY(WaitForPlot());
    Colouring colouring = *d->Controller().Colours().Chosen();

    // Cycling's frames move the offset on, without a plot.
    PressKey(*d, Qt::Key_C);
    QVERIFY(d->Cycling());
    d->CycleStep();
    d->CycleStep();
    QVERIFY(!d->Plotting());
    // Two frames of 0.005 each along the gradient.
    colouring.offset = std::fmod(std::fmod(colouring.offset + 0.005, 1.0) + 0.005, 1.0);
    QCOMPARE(*d->Controller().Colours().Chosen(), colouring);
    QString mismatch = Mismatch(*d, counts, 60, colouring);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    PressKey(*d, Qt::Key_C);
    QVERIFY(!d->Cycling());
    colouring = *d->Controller().Colours().Chosen();

    // The editor: a mark dragged to the middle of the bar moves its key
    // there, and the picture follows at once.
    PressKey(*d, Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(d->Editor() != nullptr);
    GradientBar& bar = d->Editor()->Bar();
    QTRY_VERIFY(bar.isVisible());
    const std::size_t keys = bar.Current().stops.size();
    const int y = bar.height() - 3;
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(bar.MarkX(1), y));
    QCOMPARE(bar.Selected(), 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(bar.width() / 2, y), bar.mapToGlobal(QPointF(bar.width() / 2, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &move);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 2, y));
    const Gradient dragged = bar.Current();
    QCOMPARE(dragged.stops.size(), keys);
    QVERIFY(std::abs(dragged.stops[static_cast<std::size_t>(bar.Selected())].position -
                     bar.PlaceAt(bar.width() / 2)) < 1e-12);
    QCOMPARE(d->Controller().Colours().Chosen()->gradient, dragged);
    colouring.gradient = dragged;
    mismatch = Mismatch(*d, counts, 60, colouring);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // A double-click adds a key with the colour there; Delete takes it away.
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 4, y));
    QCOMPARE(bar.Current().stops.size(), keys + 1);
    QCOMPARE(d->Controller().Colours().Chosen()->gradient, bar.Current());
    d->Editor()->RemoveSelected();
    QCOMPARE(bar.Current().stops.size(), keys);
    d->Editor()->Bar().Select(0);
    d->Editor()->SetSelectedColour(RGB(1, 2, 3));
    colouring.gradient = bar.Current();
    QCOMPARE(colouring.gradient.stops[0].colour, RGB(1, 2, 3));
    mismatch = Mismatch(*d, counts, 60, colouring);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(!d->Plotting());
    d->Editor()->close();
    QTRY_VERIFY(d->Editor() == nullptr);
}

void ColourKeysTest::deepPalettesRecolourTheFrame() {
    QVERIFY(PressRun());
    frmDisplay* d = frmDisplay::Existing();
    QVERIFY(WaitForPlot());
    PressKey(*d, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(WaitForPlot());
    QVERIFY(d->Controller().Deep());
    const auto outcomes = d->Controller().Colours().Frames()->Last().outcomes;
    QVERIFY(outcomes != nullptr);
    const std::vector<std::int32_t> counts(outcomes->Counts().begin(), outcomes->Counts().end());
    int plots = 0;
    connect(&d->Controller(), &ViewController::plotStarted, d, [&plots] { ++plots; });
    // The deep engine's own colouring first, then the next palette: no plot.
    QString mismatch = Mismatch(*d, counts, outcomes->Limit(), deep::DeepColouring());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    PressKey(*d, Qt::Key_P);
    QCOMPARE(plots, 0);
    Colouring colouring = deep::DeepColouring();
    colouring.gradient = NextBuiltInGradient(colouring.gradient.name, 1);
    mismatch = Mismatch(*d, counts, outcomes->Limit(), colouring);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

QTEST_MAIN(ColourKeysTest)
#include "tst_colourkeys.moc"
