#include "tests/editor/EditorTestHelpers.h"

using namespace EditorTest;

namespace
{
    struct EditorWiringTest : EditorFixture
    {
        void SetUp() override
        {
            EditorFixture::SetUp();
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor);
            editor->setSize (1100, 740);
            canvas = editor->getCanvas();
            ASSERT_NE (canvas, nullptr);
        }

        void TearDown() override
        {
            editor.reset();
            EditorFixture::TearDown();
        }

        // A canvas with exactly these widgets, laid out.
        void showWidgets (std::initializer_list<const char*> types)
        {
            canvas->clearWidgets();
            float y = 0.0f;
            for (auto* type : types)
            {
                ASSERT_NE (canvas->addWidget (type, 0.0f, y, 6.0f, 2.0f, {}), nullptr) << type;
                y += 2.0f;
            }
            canvas->layoutFrames();
        }

        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
        WidgetCanvas* canvas = nullptr;
    };
}

TEST_F (EditorWiringTest, EditButtonTogglesEditModeAndShowsItsState)
{
    auto& edit = editor->getEditButton();
    ASSERT_TRUE (edit.onClick != nullptr);
    EXPECT_EQ (edit.getButtonText(), "EDIT");
    const auto viewingCanvas = canvas->getBounds();

    edit.onClick();
    EXPECT_TRUE (canvas->isEditMode());
    EXPECT_EQ (edit.getButtonText(), "DONE");
    EXPECT_EQ (edit.getStyle(), 0);
    // The window is laid out again: the edit bar's strip comes off the canvas.
    EXPECT_EQ (canvas->getY(), viewingCanvas.getY() + 44);

    edit.onClick();
    EXPECT_FALSE (canvas->isEditMode());
    EXPECT_EQ (edit.getButtonText(), "EDIT");
    EXPECT_EQ (edit.getStyle(), 3);
    EXPECT_EQ (canvas->getBounds(), viewingCanvas);

    // Edit mode entered on the canvas itself (a long press) reaches the button too.
    canvas->setEditMode (true);
    EXPECT_EQ (edit.getButtonText(), "DONE");
}

TEST_F (EditorWiringTest, CanvasEditsMarkTheLayoutUnsavedAndShowSave)
{
    showWidgets ({ "chordName", "keyboard" });
    canvas->setEditMode (true);
    ASSERT_FALSE (editor->isLayoutDirty());
    EXPECT_FALSE (editor->getSaveButton().isVisible());

    canvas->selectOnly (canvas->frames[0]);
    canvas->duplicateSelected();

    EXPECT_TRUE (editor->isLayoutDirty());
    EXPECT_TRUE (editor->getSaveButton().isVisible());
    EXPECT_GT (editor->getSaveButton().getWidth(), 0);
}

TEST_F (EditorWiringTest, KeyPickedOnTheCanvasBecomesTheGlobalKey)
{
    ASSERT_TRUE (canvas->onKeyPicked != nullptr);
    canvas->onKeyPicked (9);
    EXPECT_EQ (processor.globalKeyIndex, 9);
    EXPECT_EQ (canvas->globalKeyIndex, 9);
}
