// A seeded property test of navigation: random sequences of every step
// (the wheel, the zoom keys, the arrows, pan drags, the zoom box, Back,
// Forward, Home, Ctrl+D), in both engines, from random views at random
// depths (the deep engine's edges among them), drive the display window's
// model offscreen on a small picture. After each step: no error reached
// the user unasked (every plot ends without one, nothing is thrown), the
// scene reads back from its bookmark entries and its copied command line,
// a zoom about the deep centre changes none of its digits; after each
// sequence, Back to the first entry and Forward again meet the same scenes.
//
// QUARVEL_NAVIGATION_SEED and QUARVEL_NAVIGATION_SEQUENCES replay or
// lengthen a run; a failure prints its seed, sequence and steps.

#include <QtTest>

#include <cstdio>
#include <random>
#include <sstream>

#include "deep/MpReal.h"
#include "navigation/DeepSteps.h"
#include "scene/Scene.h"
#include "navigation/ViewSteps.h"
#include "navigation/ViewController.h"
#include "plotting/PlotTexts.h"
#include "plotting/reference/ViewFit.h"
#include "render/CommandLine.h"
#include "support/GridSurface.h"
#include "support/RecordingSurface.h"

using namespace quarvel;
using namespace quarvel::testing;

namespace {

constexpr unsigned kDefaultSeed = 20260126;
constexpr int kDefaultSequences = 1500;
constexpr int kStepsPerSequence = 10;

unsigned EnvOr(const char* name, unsigned fallback) {
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const unsigned parsed = value.toUInt(&ok);
    return ok ? parsed : fallback;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

RegionTexts Typed(const Region& r) {
    PlotTexts texts;
    const std::string text = RegionToText(r);
    const std::vector<std::string> w = Words(text);
    texts.xLow.text = w[0];
    texts.xHigh.text = w[1];
    texts.yLow.text = w[2];
    texts.yHigh.text = w[3];
    return texts.TypedRegion();
}

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RuntimeError& raised) {
        return "run-time error: " + raised.detail();
    } catch (const std::exception& raised) {
        return raised.what();
    } catch (...) {
        return "an unknown error";
    }
}

class Session {
  public:
    Session(std::mt19937& random, int width, int height, std::string steps)
        : random_(random), surface_(width, height), fields_("20", std::move(steps)),
          controller_(surface_, fields_) {
        controller_.SetClient({width, height});
        PlotOptions options;
        options.threads = 1;
        controller_.SetPlotOptions(options);
        QObject::connect(&controller_, &ViewController::plotEnded,
                         [this](const ViewController::PlotEnd& end) {
                             if (end.error) {
                                 errors_.push_back(Describe(end.error));
                             }
                         });
        QObject::connect(&controller_, &ViewController::stepFailed,
                         [this](const std::exception_ptr& error) {
                             errors_.push_back(Describe(error));
                         });
    }
    ~Session() { controller_.Close(); }

    std::vector<std::string> log;
    std::string failure;

    // A random starting view: the default engine's, or a deep place, some
    // at the deep engine's edges.
    void Start() {
        const double kind = Uniform(0, 1);
        if (kind < 0.5) {
            // A typed region that can be shown (one that cannot is the
            // user's to mend, with its error).
            do {
                const double width = std::pow(10.0, Uniform(-6, 3));
                const double cx = Uniform(-2, 2), cy = Uniform(-2, 2);
                typed_ = Region{static_cast<Single>(cx - width / 2),
                                static_cast<Single>(cx + width / 2),
                                static_cast<Single>(cy - width / 2),
                                static_cast<Single>(cy + width / 2)};
            } while (!WalkMoves(typed_, std::stoi(fields_.steps)));
            log.push_back("start default " + RegionToText(typed_));
            Guard([&] { controller_.PlotTyped(Typed(typed_)); });
        } else {
            typed_ = Region{-1.5f, 1.5f, -1.5f, 1.5f};
            Guard([&] { controller_.PlotTyped(Typed(typed_)); });
            Settle();
            std::string extent;
            const double edge = Uniform(0, 1);
            if (edge < 0.05) {
                extent = "1e-100000";
            } else if (edge < 0.08) {
                extent = "1.2e-99999";
            } else if (edge < 0.15) {
                extent = "100";
            } else if (edge < 0.25) {
                extent = "8" + std::string("e") + std::to_string(1);
            } else {
                extent = "1e-" + std::to_string(static_cast<int>(Uniform(0, 320)));
            }
            const DeepPlace place{Decimal(4), Decimal(4), extent};
            log.push_back("start deep " + place.centreRe + " " + place.centreIm + " " + extent);
            Guard([&] { controller_.GoToDeep(place, 20); });
        }
        Settle();
    }

    // One random step and the checks after it.
    void Step() {
        const ClientSize client = controller_.Client();
        const ClientPoint at{Uniform(0, client.width), Uniform(0, client.height)};
        const std::optional<DeepPlace> before = controller_.DeepView();
        bool aboutCentre = false;
        switch (std::uniform_int_distribution<int>(0, 10)(random_)) {
            case 0:
            case 1: {
                const int delta = 120 * std::uniform_int_distribution<int>(-3, 3)(random_);
                log.push_back("wheel " + std::to_string(delta));
                Guard([&] { controller_.Wheel(at, delta); });
                break;
            }
            case 2: {
                const double scale = Uniform(0, 1) < 0.5 ? 0.8 : 1.25;
                log.push_back("zoom centre " + std::to_string(scale));
                aboutCentre = true;
                Guard([&] { controller_.ZoomCentre(scale); });
                break;
            }
            case 3: {
                const double right = Uniform(-0.5, 0.5), up = Uniform(-0.5, 0.5);
                log.push_back("arrow " + std::to_string(right) + " " + std::to_string(up));
                Guard([&] { controller_.PanByFraction(right, up); });
                break;
            }
            case 4: {
                const double right = Uniform(-300, 300), down = Uniform(-300, 300);
                log.push_back("pan " + std::to_string(right) + " " + std::to_string(down));
                Guard([&] { controller_.PanPixels(right, down, Uniform(0, 1) < 0.5); });
                break;
            }
            case 5: {
                log.push_back("zoom box");
                const ClientPoint to{Uniform(0, client.width), Uniform(0, client.height)};
                Guard([&] { Box(at, to); });
                break;
            }
            case 6:
                log.push_back("back");
                Guard([&] { controller_.Back(); });
                break;
            case 7:
                log.push_back("forward");
                Guard([&] { controller_.Forward(); });
                break;
            case 8:
                log.push_back("home");
                Guard([&] { controller_.Home(Typed(typed_)); });
                break;
            default:
                log.push_back("ctrl+d");
                Guard([&] { controller_.ToggleDeep(at); });
                break;
        }
        Settle();
        Check(before, aboutCentre);
    }

    // Back to the first entry and Forward again: the same scenes.
    void WalkTheHistory() {
        std::vector<Scene> seen{controller_.CurrentScene()};
        while (controller_.Steps().Size() > 0) {
            const std::size_t size = seen.size();
            Guard([&] { controller_.Back(); });
            Settle();
            const Scene now = controller_.CurrentScene();
            if (Same(now, seen.back())) {
                break;  // the first entry
            }
            seen.push_back(now);
            if (seen.size() > 200 || size == seen.size()) {
                break;
            }
        }
        for (std::size_t i = seen.size() - 1; i-- > 0;) {
            Guard([&] { controller_.Forward(); });
            Settle();
            if (!Same(controller_.CurrentScene(), seen[i])) {
                Fail("Forward did not meet the scene Back left");
                return;
            }
        }
        if (!errors_.empty()) {
            Fail("an error reached the user on Back or Forward: " + errors_.front());
        }
    }

  private:
    double Uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }

    // A centre coordinate of up to 60 digits within `bound`.
    std::string Decimal(double bound) {
        const int digits = std::uniform_int_distribution<int>(1, 60)(random_);
        std::string text = Uniform(0, 1) < 0.5 ? "-" : "";
        text += std::to_string(static_cast<int>(Uniform(0, bound - 1)));
        text += ".";
        for (int i = 0; i < digits; ++i) {
            text.push_back(static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random_)));
        }
        return text;
    }

    void Box(ClientPoint a, ClientPoint b) {
        if (controller_.Deep()) {
            controller_.PressCorner(static_cast<Single>(a.x), static_cast<Single>(a.y));
            controller_.ReleaseCorner(static_cast<Single>(b.x), static_cast<Single>(b.y));
            return;
        }
        // The corners as the surface's scale gives them: the last picture's
        // view spread over the client.
        std::optional<ViewCorners> view;
        try {
            const Region& r = controller_.Source().region;
            view = FitView(r.XLow, r.XHigh, r.YLow, r.YHigh);
        } catch (const RuntimeError&) {
            return;
        }
        const ClientSize c = controller_.Client();
        const auto x = [&](double px) {
            return static_cast<Single>(view->x1 + px / c.width * (double(view->x2) - view->x1));
        };
        const auto y = [&](double py) {
            return static_cast<Single>(view->y1 - py / c.height * (double(view->y1) - view->y2));
        };
        controller_.PressCorner(x(a.x), y(a.y));
        controller_.ReleaseCorner(x(b.x), y(b.y));
    }

    template <typename F>
    void Guard(F&& step) {
        try {
            step();
        } catch (const std::exception& error) {
            errors_.push_back(std::string("thrown: ") + error.what());
        } catch (...) {
            errors_.push_back("thrown: an unknown error");
        }
    }

    // The queued wheel step taken, and the plot ended and its end handled.
    void Settle() {
        QCoreApplication::processEvents();
        while (controller_.Plotting()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QCoreApplication::processEvents();
    }

    static bool Same(const Scene& a, const Scene& b) {
        return a.deep == b.deep && (a.deep || a.region == b.region);
    }

    void Check(const std::optional<DeepPlace>& before, bool aboutCentre) {
        if (!errors_.empty()) {
            Fail("an error reached the user: " + errors_.front());
            return;
        }
        const Scene scene = controller_.CurrentScene();
        const SceneReading read = ReadScene(WriteScene(scene));
        if (!read.scene || !Same(*read.scene, scene) || read.scene->client != scene.client ||
            (scene.deep && read.scene->deepIterations != scene.deepIterations)) {
            Fail("the bookmark does not read back: " + read.problem);
            return;
        }
        std::vector<std::string> arguments = Words(RenderCommandLine(scene, "quarvel", "out.png"));
        arguments.erase(arguments.begin());  // the program's name
        const CommandLine line = ParseCommandLine(arguments);
        const RenderRequest& r = line.request;
        bool same = line.action == CommandLine::Action::Render && r.deep == scene.deep.has_value() &&
                    r.width == scene.client.width && r.height == scene.client.height;
        if (same && scene.deep) {
            same = r.centreRe == scene.deep->centreRe && r.centreIm == scene.deep->centreIm &&
                   r.extent == scene.deep->extent &&
                   r.texts.iterations.text == std::to_string(scene.deepIterations);
        } else if (same) {
            same = RegionFromText(r.texts.xLow.text + " " + r.texts.xHigh.text + " " +
                                  r.texts.yLow.text + " " + r.texts.yHigh.text) == scene.region;
        }
        if (!same) {
            Fail("the command line does not read back: " + line.error);
            return;
        }
        const std::optional<DeepPlace>& after = controller_.DeepView();
        if (aboutCentre && before && after && controller_.Note().empty() &&
            (after->centreRe != before->centreRe || after->centreIm != before->centreIm)) {
            Fail("a zoom about the centre changed its digits");
        }
    }

    void Fail(const std::string& why) {
        if (failure.empty()) {
            failure = why;
        }
    }

    std::mt19937& random_;
    GridSurface surface_;
    FixedFields fields_;
    ViewController controller_;
    Region typed_;
    std::vector<std::string> errors_;
};

}  // namespace

class tst_navigationproperty : public QObject {
    Q_OBJECT

  private slots:
    void randomSequencesKeepEveryScene();
};

void tst_navigationproperty::randomSequencesKeepEveryScene() {
    const unsigned seed = EnvOr("QUARVEL_NAVIGATION_SEED", kDefaultSeed);
    const int sequences =
        static_cast<int>(EnvOr("QUARVEL_NAVIGATION_SEQUENCES", kDefaultSequences));
    std::mt19937 random(seed);
    const char* const steps[] = {"1", "20", "200", "2000", "32767"};
    for (int n = 0; n < sequences; ++n) {
        const int width = std::uniform_int_distribution<int>(4, 40)(random);
        const int height = std::uniform_int_distribution<int>(3, 30)(random);
        Session session(random, width, height,
                        steps[std::uniform_int_distribution<int>(0, 4)(random)]);
        session.Start();
        for (int i = 0; i < kStepsPerSequence && session.failure.empty(); ++i) {
            session.Step();
        }
        if (session.failure.empty()) {
            session.WalkTheHistory();
        }
        if (!session.failure.empty()) {
            std::fprintf(stderr, "seed %u (replay: QUARVEL_NAVIGATION_SEED=%u), sequence %d, %dx%d:\n",
                         seed, seed, n, width, height);
            for (const std::string& entry : session.log) {
                std::fprintf(stderr, "  %s\n", entry.c_str());
            }
            QFAIL(session.failure.c_str());
        }
    }
}

QTEST_GUILESS_MAIN(tst_navigationproperty)
#include "tst_navigationproperty.moc"
