// The folder label: whole where it fits, else its beginning, "…" and the folder's own name; its
// text always the whole path.
#include "ControlsTestSupport.h"
#include "controls/PathLabel.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using controls::PathLabel;

TEST(PathLabel, CutInTheMiddleOnlyWhenShort)
{
    const QString path = QStringLiteral("/home/contabilitate/documente/arhive/Salvari_Ixo");
    PathLabel label(path);
    const int whole = label.fontMetrics().horizontalAdvance(path);
    for (const int width : {whole + 40, whole / 2}) {
        label.resize(width, 24);
        const QString shown = label.shownText();
        EXPECT_EQ(label.text(), path);
        if (width > whole) {
            EXPECT_EQ(shown, path);
        } else {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("/home")) &&
                        shown.endsWith(QStringLiteral("…/Salvari_Ixo")) &&
                        shown.contains(QStringLiteral("…")))
                << shown.toStdString();
            EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), width);
        }
    }
    // Its length never widens the form it stands on.
    EXPECT_LT(label.minimumSizeHint().width(), whole / 4);
}
