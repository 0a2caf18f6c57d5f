// Section "D394" of the shared settings file: written as the dialog saves it and read back.
#include "documents/d394/Settings.h"
#include "frame/core/SettingsStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace d394;

TEST(D394Settings, SavedAndLoadedBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    frame::SettingsStore store(dir.path(), dir.path());
    StoredValues s;
    s.values.Tip_D394 = 1;
    s.values.Luna = 5;
    s.anIndex = 1;
    s.values.CUI = "18547290";
    s.values.Den = QString::fromUtf8("APĂ & CANAL");
    s.values.tip_intocmit = true;
    s.values.cif_intocmit = "123";
    SaveD394Settings(store, s);
    EXPECT_EQ(store.ReadSharedIni("D394", "Tip_D394"), "1");
    EXPECT_EQ(store.ReadSharedIni("D394", "An"), "1");
    EXPECT_EQ(store.ReadSharedIni("D394", "Tip_Intocmit"), "DA");
    const StoredValues back = LoadD394Settings(store);
    EXPECT_EQ(back.values.Tip_D394, 1);
    EXPECT_EQ(back.values.Luna, 5);
    EXPECT_EQ(back.anIndex, 1);
    EXPECT_EQ(back.values.Den, s.values.Den);
    EXPECT_EQ(back.values.cif_intocmit, "123");
    EXPECT_TRUE(back.values.tip_intocmit);

    s.values.tip_intocmit = false;
    SaveD394Settings(store, s);
    EXPECT_EQ(store.ReadSharedIni("D394", "Tip_Intocmit"), "NU");
    store.WriteSharedIni("D394", "An", "x");
    store.WriteSharedIni("D394", "Luna", "");
    EXPECT_EQ(LoadD394Settings(store).anIndex, 0);
    EXPECT_EQ(LoadD394Settings(store).values.Luna, 0);
    EXPECT_FALSE(LoadD394Settings(store).values.tip_intocmit);
}
