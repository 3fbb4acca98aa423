#pragma once

// Scenes of the screens tool: each scenes_*.cpp registers the windows it wants rendered,
// with a static ZENTILE_SCENE(...) registration, and the tool draws every scene offscreen
// into <output>/<name>.png. Add a file, never edit another helper's.

#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace zentile::screens {

// Handed to every scene's builder. Lives for one scene.
class SceneContext
{
public:
    explicit SceneContext(QString scratchDirectory)
        : m_scratch(std::move(scratchDirectory))
    {}

    // A fresh, empty directory for files the scene needs (the pairing secret, say).
    const QString &scratchDirectory() const { return m_scratch; }

    // Runs the event loop until `condition` holds or `timeout` passes; returns whether it holds.
    bool waitUntil(const std::function<bool()> &condition,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Runs the event loop for a short while so that queued work and layouts settle.
    void settle(std::chrono::milliseconds duration = std::chrono::milliseconds(150));

    // Objects that must outlive the built widget until it is drawn (servers, phones, state).
    void keep(std::shared_ptr<void> object) { m_kept.push_back(std::move(object)); }
    template<typename T>
    T *keep(std::unique_ptr<T> object)
    {
        T *raw = object.get();
        m_kept.push_back(std::shared_ptr<T>(std::move(object)));
        return raw;
    }

    // Releases the kept objects in reverse order of keeping.
    ~SceneContext()
    {
        while (!m_kept.empty())
            m_kept.pop_back();
    }

private:
    QString m_scratch;
    std::vector<std::shared_ptr<void>> m_kept;
};

struct Scene
{
    QString name;        // file name without ".png": lower case, words joined by '-'
    QString description; // one line for --list
    QSize size;          // logical size of the window drawn
    // Builds the widget; may wait (through the context) for state to settle. Returns
    // nullptr when the scene cannot be shown here (it is then reported and skipped).
    std::function<std::unique_ptr<QWidget>(SceneContext &)> build;
    // Runs after the widget has been shown and laid out, before it is drawn (optional).
    std::function<void(QWidget &, SceneContext &)> prepare;
};

std::vector<Scene> &sceneRegistry();

struct SceneRegistration
{
    explicit SceneRegistration(Scene scene) { sceneRegistry().push_back(std::move(scene)); }
};

} // namespace zentile::screens

#define ZENTILE_SCENE_CONCAT_INNER(a, b) a##b
#define ZENTILE_SCENE_CONCAT(a, b) ZENTILE_SCENE_CONCAT_INNER(a, b)
// Registers one scene: ZENTILE_SCENE(Scene{"name", "what it shows", QSize(1200, 800), builder});
#define ZENTILE_SCENE(...)                                                                                             \
    static const ::zentile::screens::SceneRegistration ZENTILE_SCENE_CONCAT(zentileScene_, __LINE__)(__VA_ARGS__)
