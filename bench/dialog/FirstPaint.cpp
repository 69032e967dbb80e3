// A Qt generic plugin that ends a widgets program once its first window has
// been painted, and prints when that was: "first-paint MONOTONIC_NS CPU_NS" on
// stdout, the monotonic clock and the process's CPU time (all its threads,
// from the start of the process) at that moment. Loaded into an unchanged
// program by QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=firstpaint, so the
// program measured is the one the package installs, with no hook of its own.
#include <QApplication>
#include <QGenericPlugin>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

long long Nanoseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Sees every event of the GUI thread. The first paint event of a window starts
// a synchronous repaint of the window and its controls, flushed to the display
// before the event loop runs again: a call queued at that paint event runs
// once the whole window is painted.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_bSeen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            m_bSeen = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::printf("first-paint %lld %lld\n", Nanoseconds(CLOCK_MONOTONIC),
                                Nanoseconds(CLOCK_PROCESS_CPUTIME_ID));
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_bSeen = false;
};

class FirstPaintPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "first_paint.json")

public:
    QObject* create(const QString&, const QString&) override { return new FirstPaintWatch; }
};

}  // namespace

#include "FirstPaint.moc"
