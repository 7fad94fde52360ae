#include "canvas/EditBar.h"
#include "canvas/WidgetFrame.h"
#include "canvas/WidgetTypeRegistry.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/WidgetFitChecks.h"
#include "tests/support/WidgetPaintChecks.h"

// What a user meets who puts every widget type on the canvas, presses TIDY UP and plays a big
// chord: each widget shows the chord inside its frame.
namespace
{
    struct EditorWidgetFit : EditorTest::OpenEditorFixture {};
}

TEST_F (EditorWidgetFit, tidyUpOfEveryTypeShowsABigChordInsideEachWidget)
{
    canvas->clearWidgets();
    for (const auto& info : getWidgetTypes())
        canvas->addWidgetOfType (info.typeId);
    ASSERT_EQ (canvas->frames.size(), (int) getWidgetTypes().size());

    editor->getEditButton().onClick();
    ASSERT_TRUE (canvas->isEditMode());
    editor->getEditBar().getTidyUpButton().onClick();
    editor->getEditButton().onClick();
    ASSERT_FALSE (canvas->isEditMode());

    // F# major 13 #11: seven pitch classes, all with two-letter names.
    processor.metronome.setTimeSignature (16, 16);
    processor.metronome.enabled = true;
    EditorTest::runBlock (processor, EditorTest::noteOns ({ 54, 58, 61, 65, 68, 72, 75 }));
    for (int i = 0; i < 3; ++i)
        editor->timerCallback();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    WidgetTest::saveArtifact (image, "editor-tidy-up-every-type-chord");

    auto* pills = EditorTest::findWidget<NotePillsWidget> (*editor);
    ASSERT_NE (pills, nullptr);
    EXPECT_EQ (pills->getRow().getNumPills(), 7);

    for (auto* frame : canvas->frames)
    {
        auto* widget = frame->getWidget();
        ASSERT_NE (widget, nullptr);
        SCOPED_TRACE (frame->typeId + " " + widget->getBounds().toString());
        EXPECT_TRUE (frame->getLocalBounds().contains (widget->getBounds()));
        WidgetFit::expectChildrenInside (*widget);
        WidgetFit::checkContent (*widget);
    }
}
