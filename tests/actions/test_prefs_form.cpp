/*
 * Checks how the preferences component ties into an owner widget and the exit dialog. A component
 * created with a parent form loads at the form's first show. It asks and saves when the form
 * closes, after the form's own closeEvent, and once it has saved it no longer reacts to the form.
 * Another test checks the dialog's size, texts and markup stripping. The last drives the real
 * dialog through a zero-delay timer while SaveAtClose waits on it.
 */
#include "actions/uSavePrefs.h"
#include "test_prefs_fixture.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

namespace {

// Appends its show and close events to the same log the component's hooks write to, so their
// relative order can be checked.
class OwnerForm : public QWidget {
public:
    std::vector<std::string> log;
    // When true, closeEvent ignores the event, so close() returns false.
    bool refuseClose = false;

protected:
    void showEvent(QShowEvent*) override { log.push_back("form show"); }
    void closeEvent(QCloseEvent* e) override
    {
        log.push_back("form close");
        if (refuseClose)
            e->ignore();
        else
            e->accept();
    }
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(PrefsTest, TheOwnerFormLoadsAtShowAndSavesOnceAtClose)
{
    {
        OwnerForm form;
        // Parented to the form, so the form deletes it at the end of the block; that deletion is
        // what writes the ini file.
        auto* gp = new TOrvalisPreferences(&form);
        Setup(*gp);
        TSavePreferences answer = spNone;
        bool answers = false;
        gp->OnChangeMode = [&](TSavePreferences) { form.log.push_back("mode"); };
        gp->OnLoadPrefs = [&](TOrvalisPreferences*) { form.log.push_back("load"); };
        gp->OnSavePrefs = [&](TOrvalisPreferences* p) {
            form.log.push_back("save");
            EXPECT_TRUE(p->WriteInteger("Saved", 1));
        };
        gp->AskMode = [&](TSavePreferences& m) {
            form.log.push_back("ask");
            m = answer;
            return answers;
        };

        form.show();
        // Loading runs at the first show: the mode change comes before the form's showEvent, and
        // the load after it.
        EXPECT_EQ(form.log, (Log{"mode", "form show", "load"}));
        form.hide();
        form.log.clear();
        form.show();
        EXPECT_EQ(form.log, Log{"form show"});  // loaded once only

        // The form's own close handler comes first and may refuse on its own.
        form.log.clear();
        form.refuseClose = true;
        EXPECT_FALSE(form.close());
        EXPECT_EQ(form.log, Log{"form close"});

        // No choice in the dialog: the form stays open.
        form.log.clear();
        form.refuseClose = false;
        EXPECT_FALSE(form.close());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.log, (Log{"form close", "ask"}));

        form.log.clear();
        answers = true;
        answer = spPortable;
        EXPECT_TRUE(form.close());
        // Answering portable makes the mode change and then the save, both inside the same close.
        EXPECT_EQ(form.log, (Log{"form close", "ask", "mode", "save"}));
        EXPECT_EQ(gp->Mode(), spPortable);

        // Unhooked: showing and closing again neither loads nor saves.
        form.log.clear();
        form.show();
        EXPECT_TRUE(form.close());
        EXPECT_EQ(form.log, (Log{"form show", "form close"}));
        EXPECT_FALSE(QFileInfo::exists(IniFile()));  // written when the component goes
    }
    auto gp = Make();
    gp->DetectAndLoad();
    EXPECT_EQ(gp->Mode(), spPortable);
    // Saved sits at the root, because OnSavePrefs opened no key before writing it.
    EXPECT_EQ(gp->ReadInteger("Saved", 0), 1);
    EXPECT_EQ(gp->ReadString("Version", ""), "1.2.3 de Orvalis");
}

TEST(SavePrefsForm, WindowButtonsAndTexts)
{
    TSavePrefsForm form;
    // Fixed sizes and positions that the dialog is expected to keep.
    EXPECT_EQ(form.size(), QSize(551, 364));
    EXPECT_FALSE(form.Chosen);
    EXPECT_EQ(form.Texte->geometry(), QRect(39, 20, 464, 247));
    const QString text = form.Texte->text();
    EXPECT_TRUE(text.startsWith("\n"));
    EXPECT_FALSE(text.contains('<'));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Cliquez sur votre choix:\n\n* soit pour les enregistrer dans le "
                                                "registre (mode normal).\n")));

    struct Case { QPushButton* button; const char* name; const char* caption; QRect geometry; const char* hint; };
    const Case cases[] = {
        {form.NormalBtn, "NormalBtn", "Normal", QRect(39, 286, 120, 60),
         "Enregistre les préférences dans le registre.\nSi un fichier ini existait, il est supprimé."},
        {form.PortableBtn, "PortableBtn", "Portable", QRect(207, 286, 119, 60),
         "Enregistre les préférences dans un fichier ini.\nEfface les valeurs contenues dans le registre."},
        {form.AucunBtn, "AucunBtn", "Aucun", QRect(374, 286, 120, 60),
         "Quitte sans enregistrer les préférences.\nSi elles existaient dans un fichier ini ou dans le "
         "registre,\nelles sont effacées."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.button->objectName(), c.name);
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_EQ(c.button->geometry(), c.geometry);
        EXPECT_EQ(c.button->toolTip(), QString::fromUtf8(c.hint));
    }
    // PlainText turns br tags, in any case and with or without a slash, into line breaks and drops
    // every other tag while keeping the text between them.
    EXPECT_EQ(TSavePrefsForm::PlainText("a<br>b<i>c</i><size 10>d</size><BR/>"), "a\nbcd\n");
}

// The exit dialog itself answers when no chooser is set.
TEST_F(PrefsTest, TheExitDialogChoosesTheMode)
{
    struct Case { const char* what; std::function<void(TSavePrefsForm*)> act; bool closes; TSavePreferences mode; };
    const Case cases[] = {
        {"closed without a choice", [](TSavePrefsForm* d) { d->reject(); }, false, spNone},
        {"Aucun", [](TSavePrefsForm* d) { QTest::mouseClick(d->AucunBtn, Qt::LeftButton); }, true, spNone},
        {"Normal", [](TSavePrefsForm* d) { QTest::mouseClick(d->NormalBtn, Qt::LeftButton); }, true, spRegistre},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto gp = Make();
        gp->DetectAndLoad();
        ASSERT_EQ(gp->Mode(), spNone);
        QString caption;
        // The dialog blocks inside SaveAtClose, so the action is queued on a timer and runs once
        // the dialog is waiting for input.
        QTimer::singleShot(0, [&] {
            TSavePrefsForm* d = gp->SavePrefsForm();
            caption = d->windowTitle();
            c.act(d);
        });
        // Closing the window without a button counts as no choice and refuses the close; Aucun and
        // Normal both let it through.
        EXPECT_EQ(gp->SaveAtClose(), c.closes);
        EXPECT_EQ(caption, QString::fromUtf8("Enregistrement des préférences de Cinelune"));
        EXPECT_EQ(gp->Mode(), c.mode);
        gp->SetMode(spNone);
    }
}
