// The canvas's cells as a screen reader sees them.
#include "ui/editor/editor_canvas.h"

#include "link/link_server.h"
#include "state/layers_controller.h"

#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>

using namespace zentile;

namespace {

domain::SmartKeyPtr makeKey(domain::LayerWidgetType type, std::string label, std::optional<int64_t> icon = {})
{
    domain::SmartKey::Fields fields;
    fields.type = type;
    fields.label = std::move(label);
    fields.icon = icon;
    return domain::SmartKey::create(std::move(fields));
}

} // namespace

class EditorCanvasTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cellsHaveNamesRolesAndSelection();
};

void EditorCanvasTest::cellsHaveNamesRolesAndSelection()
{
    QTemporaryDir secrets;
    link::LinkServer::Options options;
    options.port = 0;
    options.secretDirectory = secrets.path();
    link::LinkServer server(options);
    state::LayersController layers(server);
    domain::LayerDefinition layer;
    layer.id = "custom_1";
    layer.displayName = "Mine";
    layer.columns = 2;
    layer.rows = 1;
    layer.keys = {makeKey(domain::LayerWidgetType::key, "Copy"), makeKey(domain::LayerWidgetType::key, "", 0xE4CB)};
    ui::EditorState editor(layers, layer);
    ui::EditorCanvas canvas(editor);
    canvas.resize(200, 100);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    editor.selectIndex(1);

    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&canvas);
    QVERIFY(grid);
    QCOMPARE(grid->childCount(), 2);
    QCOMPARE(grid->child(0)->text(QAccessible::Name), QStringLiteral("Copy, key"));
    QCOMPARE(grid->child(1)->text(QAccessible::Name), QStringLiteral("Play, key"));
    QCOMPARE(grid->child(1)->role(), QAccessible::Cell);
    QVERIFY(grid->child(1)->state().selected);
    QVERIFY(!grid->child(0)->state().selected);
    QCOMPARE(grid->child(1)->rect(), QRect(canvas.mapToGlobal(QPoint(100, 0)), QSize(100, 100)));
}

QTEST_MAIN(EditorCanvasTest)
#include "editor_canvas_test.moc"
