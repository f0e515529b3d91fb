/* The file list in each of its modes, on a scratch data directory: the rows
 * and the row first selected, and what ENTER does to the files and the
 * current model. */
#include "config/layout.h"
#include "model_pages_fixture.h"
#include "tx.h"
#include <algorithm>

// Opens the file list from the model setup page, picks rows by their index and reads back what the
// rows, the header and the preview show. Row indexes count from 0 over the whole list, while the
// numbers in the row texts start at 1. Files are reached by relative paths inside the data
// directory that the base fixture prepares.
class LoadSave : public ModelPages
{
  protected:
    /* The lists are checked on the first three bundled models: example models
     * bundled after them (model4.ini on) are taken away, so that adding one
     * changes nothing here. */
    void SetUp() override
    {
        // Has to come first, since the relative paths below must point into the scratch directory.
        // Numbers without a file make unlink fail, which does no harm.
        ModelPages::SetUp();
        for (int n = 4; n <= 99; n++)
            unlink(("models/model" + std::to_string(n) + ".ini").c_str());
    }
    static std::string RowText(int row)
    {
        guiScrollable_t *s = &gui_objs.u.modelload.scrollable;
        // Brings the row on screen first, because labels exist only for the visible rows. The
        // label index is the row less the first visible row, so it has to be worked out after
        // scrolling.
        GUI_ShowScrollableRowCol(s, row, 0);
        guiLabel_t *l = &gui_objs.u.modelload.name[row - GUI_ScrollableCurrentRow(s)];
        return l->strCallback(&l->header, l->cb_data);
    }
    static int Rows() { return gui_objs.u.modelload.scrollable.item_count; }
    static std::string Header() { return (const char *)headerLabel.cb_data; }
    /* Opens the file list from the setup page, as its File row does. */
    void List(int type)
    {
        // The setup page lies beneath the list on the page stack, so leaving the list by ENTER or
        // EXIT leads back to it.
        Open(PAGEID_MODEL);
        PAGE_PushByID(PAGEID_LOADSAVE, type);
        Tick();
    }
    static void Choose(int row)
    {
        GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.u.modelload.scrollable, row, 0));
        Press(BUT_ENTER);
    }
    // A preview without a file has a null name, which is returned as an empty string.
    static std::string Preview() { return gui_objs.u.modelload.image.file ? gui_objs.u.modelload.image.file : ""; }
};

TEST_F(LoadSave, ModelListMarksTheCurrentModel)
{
    List(LOAD_MODEL);
    EXPECT_EQ("Press ENT to load", Header());
    EXPECT_EQ(3, Rows());
    EXPECT_EQ("1: Heli 120", SelectedText()) << "the current model's row";
    EXPECT_EQ("2: Trainer plane", RowText(1));
    EXPECT_EQ("3: Quadcopter", RowText(2));
    ExpectFrame("loadsave_model");
    /* a changed current model is named from memory and marked */
    Press(BUT_EXIT);
    // The name in memory now differs from the one in model1.ini, which is what marks the row
    // "(unsaved)".
    strcpy(Model.name, "Renamed");
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_MODEL);
    EXPECT_EQ("1: Renamed (unsaved)", RowText(0));
}

TEST_F(LoadSave, LoadingAModel)
{
    // The value turns up again in model1.ini as "value=12,0,0", which proves that model 1 was
    // written before model 2 replaced it in memory.
    Model.trims[0].value[0] = 12; /* an unsaved change of model 1 */
    std::string tx_before = File("tx.ini");
    List(LOAD_MODEL);
    Choose(1);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID()) << "back to the page it came from";
    EXPECT_EQ(2, Transmitter.current_model);
    EXPECT_STREQ("Trainer plane", Model.name);
    EXPECT_FALSE(CONFIG_IsModelChanged());
    EXPECT_TRUE(Has(File("models/model1.ini"), "value=12,0,0\n")) << "model 1 was saved first";
    EXPECT_TRUE(Has(File("tx.ini"), "current_model=2\n"));
    EXPECT_NE(tx_before, File("tx.ini"));
    auto deinit = std::find(cmds_.begin(), cmds_.end(), PROTOCMD_DEINIT);
    auto init = std::find(cmds_.begin(), cmds_.end(), PROTOCMD_INIT);
    // Both are iterators into the recorded commands. A missing DEINIT gives the end and fails
    // here, but a missing INIT would pass, so the count on the next line is needed as well.
    EXPECT_TRUE(deinit < init) << "the old protocol stopped before the new model's starts";
    EXPECT_EQ(1, Count(PROTOCMD_INIT));
    /* the current model's row loads nothing */
    cmds_.clear();
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_MODEL);
    EXPECT_EQ("2: Trainer plane", SelectedText());
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
    EXPECT_TRUE(cmds_.empty());
}

TEST_F(LoadSave, LoadingADamagedModelGivesAUsableOne)
{
    // Mixes stray bytes, unclosed brackets, lines without a key or a value, and a word where a
    // number belongs.
    std::string garbage = "\x01\xff[[[\nname\n=\n[mixer]\nsrc=\x80\x81\n[channel99]\nmax=oops\n";
    WriteFile("models/model3.ini", garbage);
    List(LOAD_MODEL);
    EXPECT_EQ("3: NONE", RowText(2));
    Choose(2);
    EXPECT_EQ(3, Transmitter.current_model);
    EXPECT_TRUE(Has(TEST_Console(), "Failed to parse Model file: models/model3.ini")) << TEST_Console();
    // Without a usable name in the file the model is called after its number.
    EXPECT_STREQ("Model3", Model.name);
    EXPECT_EQ(garbage, File("models/model3.ini")) << "loading writes nothing";
    /* a usable model: the pages and the mixer work on it */
    MIXER_CalcChannels();
    Open(PAGEID_MODEL);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
    /* a file gone between the list and ENTER: a fresh model of that number */
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_MODEL);
    // Removed after the list was read, so the row is still there to be chosen while its file is
    // not.
    ASSERT_EQ(0, unlink("models/model2.ini"));
    TEST_ClearConsole();
    Choose(1);
    EXPECT_EQ(2, Transmitter.current_model);
    EXPECT_STREQ("Model2", Model.name);
    EXPECT_TRUE(Has(TEST_Console(), "Failed to parse Model file: models/model2.ini"));
    EXPECT_EQ("<missing>", File("models/model2.ini")) << "written only when saved";
}

TEST_F(LoadSave, CopyToANewSlot)
{
    std::string model1 = File("models/model1.ini");
    List(SAVE_MODEL);
    EXPECT_EQ("Press ENT to copy to", Header());
    EXPECT_EQ(4, Rows()) << "the models and a new one after them";
    EXPECT_EQ("4: New", RowText(3));
    ExpectFrame("loadsave_copy");
    // Changed in memory only. The copy has the 5 and model1.ini does not, so the copy is made from
    // the current model and not from its file.
    Model.trims[0].value[0] = 5;
    Choose(3);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
    EXPECT_EQ(4, Transmitter.current_model);
    EXPECT_STREQ("Heli 120", Model.name);
    std::string model4 = File("models/model4.ini");
    EXPECT_TRUE(Has(model4, "name=Heli 120\n"));
    EXPECT_TRUE(Has(model4, "value=5,0,0\n"));
    EXPECT_EQ(model1, File("models/model1.ini")) << "the original stays as it was";
    EXPECT_FALSE(CONFIG_IsModelChanged());
    /* the list grows by the new model */
    PAGE_PushByID(PAGEID_LOADSAVE, SAVE_MODEL);
    // Four models now, and the row for a new one after them.
    EXPECT_EQ(5, Rows());
    EXPECT_EQ("4: Heli 120", SelectedText());
    /* renamed and saved, it is the model the load list starts on (the
     * emulator test ends on this frame) */
    Press(BUT_EXIT);
    strcpy(Model.name, "Copy");
    CONFIG_SaveModelIfNeeded();
    // Reads the saved file back, so the name shown below is the one that reached the file.
    CONFIG_ReadModel(4);
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_MODEL);
    Tick();
    EXPECT_EQ("4: Copy", SelectedText());
    ExpectFrame("loadsave_model_copy");
}

TEST_F(LoadSave, CopyOntoTheCurrentModelSavesIt)
{
    // Choosing the model's own row as the target is a plain save: the number stays 1 and the
    // change is in the file afterwards.
    Model.trims[0].value[0] = 7;
    List(SAVE_MODEL);
    EXPECT_EQ("1: Heli 120 (unsaved)", SelectedText());
    Press(BUT_ENTER);
    EXPECT_EQ(1, Transmitter.current_model);
    EXPECT_TRUE(Has(File("models/model1.ini"), "value=7,0,0\n"));
    EXPECT_FALSE(CONFIG_IsModelChanged());
}

TEST_F(LoadSave, CopyThatCannotBeWrittenKeepsTheModel)
{
    /* a directory in the way of model 4's file: the write fails */
    ASSERT_EQ(0, mkdir("models/model4.ini", 0755));
    Model.trims[0].value[0] = 9;
    List(SAVE_MODEL);
    Choose(3);
    EXPECT_TRUE(Has(TEST_Console(), "models/model4.ini")) << TEST_Console();
    // The switch to the new number must depend on a successful write. Otherwise the current model
    // would be one without a file.
    EXPECT_EQ(1, Transmitter.current_model) << "the model whose file could not be written is not left";
    EXPECT_EQ(9, Model.trims[0].value[0]) << "and its changes are kept";
    EXPECT_TRUE(CONFIG_IsModelChanged());
}

TEST_F(LoadSave, TemplatesAreSortedAndApplied)
{
    List(LOAD_TEMPLATE);
    EXPECT_EQ("Press ENT to load", Header());
    EXPECT_EQ(4, Rows());
    EXPECT_EQ("1: Heli 120 CCPM", SelectedText());
    EXPECT_EQ("2: Heli Standard", RowText(1));
    EXPECT_EQ("3: Multirotor", RowText(2));
    EXPECT_EQ("4: Plane", RowText(3));
    ExpectFrame("loadsave_template");
    Choose(3);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
    // The type, the first channel's template and the swash type all differ from the heli's, so
    // together they show that the template replaced the old setup.
    EXPECT_EQ(MODELTYPE_PLANE, Model.type);
    EXPECT_STREQ("Heli 120", Model.name) << "a template keeps the name";
    EXPECT_NE(MIXERTEMPLATE_CYC1, Model.templates[0]) << "the heli's cyclic channel is gone";
    EXPECT_EQ(SWASH_TYPE_NONE, Model.swash_type);
}

TEST_F(LoadSave, TemplateThatVanishedLeavesTheModel)
{
    static struct Model before;
    // Taken before the list is opened, so the comparison covers opening the list as well as the
    // failed load.
    before = Model;
    List(LOAD_TEMPLATE);
    // The list has been read by now, so the row "4: Plane" can still be chosen.
    ASSERT_EQ(0, unlink("template/plane.ini"));
    Choose(3);
    EXPECT_TRUE(Has(TEST_Console(), "Failed to parse Model file: template/plane.ini")) << TEST_Console();
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model)));
    /* a template without a name shows its file name */
    WriteFile("template/aaa.ini", "[channel1]\ntemplate=simple\n");
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_TEMPLATE);
    EXPECT_EQ("1: aaa", RowText(0));
}

TEST_F(LoadSave, IconsWithTheirPreview)
{
    // Makes the list start on row 2 of "Default", heli, multi and plane, with one row below it to
    // move to.
    strcpy(Model.icon, "modelico/multi.bmp");
    List(LOAD_ICON);
    EXPECT_EQ(4, Rows());
    EXPECT_EQ("multi.bmp", SelectedText()) << "the model's icon";
    EXPECT_EQ("Default", RowText(0));
    EXPECT_EQ("heli.bmp", RowText(1));
    EXPECT_EQ("plane.bmp", RowText(3));
    EXPECT_EQ("modelico/multi.bmp", Preview());
    ExpectFrame("loadsave_icon");
    Press(BUT_DOWN);
    EXPECT_EQ("modelico/plane.bmp", Preview());
    // Three steps lead from the plane in row 3 up to "Default" in row 0. The three DOWN presses
    // further on go the same way back.
    Press(BUT_UP);
    Press(BUT_UP);
    Press(BUT_UP);
    EXPECT_EQ("Default", SelectedText());
    EXPECT_EQ("modelico/heli.bmp", Preview()) << "the default icon of the model's type";
    Tick();
    ExpectFrame("loadsave_icon_default");
    Press(BUT_DOWN);
    Press(BUT_DOWN);
    Press(BUT_DOWN);
    Press(BUT_ENTER);
    EXPECT_STREQ("modelico/plane.bmp", Model.icon);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_ICON);
    Choose(0);
    // An empty name is how the model says that it has no icon of its own.
    EXPECT_EQ(0, Model.icon[0]) << "Default clears the icon";
}

TEST_F(LoadSave, IconThatCannotBeRead)
{
    // Begins with the two letters of a bitmap file but holds text after them. By name it comes
    // before heli.bmp, hence row 1.
    WriteFile("modelico/broken.bmp", "BM not a picture at all");
    List(LOAD_ICON);
    EXPECT_EQ("broken.bmp", RowText(1));
    // Selects the row without ENTER, so that the tick draws the preview and the reader meets the
    // bad file.
    GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.u.modelload.scrollable, 1, 0));
    Tick();
    EXPECT_EQ("modelico/broken.bmp", Preview());
    EXPECT_NE("", TEST_Console()) << "the reader says what is wrong";
    // The choice is taken even though the picture cannot be read, so other pages have to cope with
    // such an icon.
    Press(BUT_ENTER);
    EXPECT_STREQ("modelico/broken.bmp", Model.icon);
    /* the main page shows the model without a picture, and goes on */
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    Tick();
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
}

TEST_F(LoadSave, LayoutsAndModelLayouts)
{
    WriteFile("layout/big.ini", "name=Big timer\n[gui-128x64]\nBig-box=0,20,Timer1\n");
    // Adds a layout to the end of model 3's own file. Models 1 and 2 are left without one, which
    // the default layout case below relies on.
    std::string quad = File("models/model3.ini") + "[gui-128x64]\nBattery=90,2\nTxPower=90,10\n";
    WriteFile("models/model3.ini", quad);
    List(LOAD_LAYOUT);
    EXPECT_EQ(5, Rows()) << "two layouts, three models";
    EXPECT_EQ("1: Big timer", RowText(0));
    EXPECT_EQ("2: default", RowText(1));
    EXPECT_EQ("2: default", SelectedText()) << "default.ini first selected";
    EXPECT_EQ("1: Heli 120 (M)", RowText(2));
    // Model rows carry the model's number and not their place in the list: row index 4 reads "3:".
    EXPECT_EQ("3: Quadcopter (M)", RowText(4));
    ExpectFrame("loadsave_layout");
    Choose(0);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
    EXPECT_EQ(ELEM_BIGBOX, ELEM_TYPE(&Model.pagecfg2.elem[0]));
    EXPECT_EQ(20u, ELEM_Y(&Model.pagecfg2.elem[0]));
    // The loaded layout replaces the old one as a whole. It has a single element, so the second
    // slot must be free.
    EXPECT_FALSE(ELEM_USED(&Model.pagecfg2.elem[1]));
    /* a model's layout */
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
    Choose(4);
    EXPECT_EQ(ELEM_BATTERY, ELEM_TYPE(&Model.pagecfg2.elem[0]));
    EXPECT_EQ(ELEM_TXPOWER, ELEM_TYPE(&Model.pagecfg2.elem[1]));
    EXPECT_FALSE(ELEM_USED(&Model.pagecfg2.elem[2]));
    /* a model that has none of its own shows the default layout */
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
    // Row 3 is model 2, whose file has no layout section.
    Choose(3);
    EXPECT_EQ(ELEM_BIGBOX, ELEM_TYPE(&Model.pagecfg2.elem[0]));
    // A height of 14 tells this box from the one in big.ini, which was at 20.
    EXPECT_EQ(14u, ELEM_Y(&Model.pagecfg2.elem[0])) << "the first element of layout/default.ini";
    /* a layout file gone meanwhile keeps the layout there is */
    static struct PageCfg2 before;
    before = Model.pagecfg2;
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
    // Takes the file away behind the open list, so row 0 leads to a load that fails.
    ASSERT_EQ(0, unlink("layout/big.ini"));
    Choose(0);
    EXPECT_EQ(0, memcmp(&before, &Model.pagecfg2, sizeof(before)));
}

TEST_F(LoadSave, FolderThatIsMissingGivesAnEmptyList)
{
    ASSERT_EQ(0, system("rm -rf template"));
    List(LOAD_TEMPLATE);
    EXPECT_EQ(0, Rows());
    EXPECT_TRUE(Has(TEST_Console(), "Failed to read dir 'template'"));
    // ENTER has no row to act on and must do no harm. EXIT then leads back to the setup page.
    Press(BUT_ENTER);
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
}
