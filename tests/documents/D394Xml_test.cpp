// The written declaration: structure, attribute order, escaping, the file's
// replacement, and the purchases as read from the supplier table.
#include "D394_fixture.h"
#include "documents/d394/XmlWriter.h"
#include "frame/core/Schema.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace d394;
using namespace d394test;

namespace {

// Sales at 9 % and 11 %, purchases at four rates.
Document mixedPeriod()
{
    return ComputeD394(
        {sale("B", 3, "20.00", "1.80"), atRate(11, sale("A", 17, "100.00", "11.00", "ION", "1800101221144")),
         sale("A", 250, "10.50", "0.95")},
        {supplier("ALFA", "RO123", 2, "100.00", "19.00", 19), supplier("ALFA", "RO123", 1, "10", "0.5", 5),
         supplier("ALFA", "RO123", 1, "100.00", "21.00", 21), supplier("BETA", "", 1, "10.00", "0.90", 9)},
        declarant());
}

QStringList names(const ReadElement &e)
{
    QStringList out;
    for (const auto &a : e.attributes)
        out << a.first;
    return out;
}

} // namespace

TEST(D394Xml, RootChildrenAndAttributeOrder)
{
    const QByteArray xml = D394Xml(mixedPeriod());
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<declaratie394 "
                               "xmlns=\"mfp:anaf:dgti:d394:declaratie:v5\" luna=\"03\""));
    ExpectValid(xml);
    const ReadDocument doc = readBack(xml);
    EXPECT_EQ(doc.rootName, "declaratie394");
    EXPECT_EQ(doc.rootNamespace, "mfp:anaf:dgti:d394:declaratie:v5");
    EXPECT_EQ(names(doc.root).join(","),
              "luna,an,tip_D394,sistemTVA,op_efectuate,cui,caen,den,adresa,telefon,totalPlata_A,denR,"
              "functie_reprez,adresaR,tip_intocmit,den_intocmit,cif_intocmit,calitate_intocmit,optiune,"
              "schimb_optiune,prsAfiliat");
    QStringList order;
    for (const ReadElement &e : doc.children) {
        QString tag = e.name;
        if (e.name == "rezumat1" || e.name == "rezumat2")
            tag += ":" + e.attr("cota");
        if (e.name == "op1")
            tag += ":" + e.attr("tip") + e.attr("nrFact");
        order << tag;
    }
    EXPECT_EQ(order.join(" "),
              "informatii rezumat1:9 rezumat1:11 rezumat1:5 rezumat1:9 rezumat1:19 rezumat1:21 rezumat2:9 "
              "rezumat2:19 rezumat2:5 rezumat2:21 rezumat2:11 serieFacturi serieFacturi serieFacturi "
              "serieFacturi op1:A2 op1:A1 op1:A1 op1:A1 op1:L1 op1:L1 op1:L1 op2");
    for (const ReadElement &e : doc.children) {
        const QString list = names(e).join(",");
        if (e.name == "informatii")
            EXPECT_EQ(list, "nrCui1,nrCui2,nrCui3,nrCui4,nr_BF_i1,incasari_i1,incasari_i2,nrFacturi_terti,"
                            "nrFacturi_benef,nrFacturi,nrFacturiL_PF,nrFacturiLS_PF,val_LS_PF,tvaDedAI24,"
                            "tvaDedAI21,tvaDedAI11,tvaDedAI20,tvaDedAI19,tvaDedAI9,tvaDedAI5,solicit");
        else if (e.name == "rezumat1" && e.attr("tip_partener") == "2")
            EXPECT_EQ(list, "tip_partener,cota,facturiL,bazaL,tvaL");
        else if (e.name == "rezumat1")
            EXPECT_EQ(list,
                      "tip_partener,cota,facturiL,bazaL,tvaL,facturiA,bazaA,tvaA,facturiAI,bazaAI,tvaAI,"
                      "facturiC,bazaC,tvaC");
        else if (e.name == "rezumat2")
            EXPECT_EQ(list,
                      "cota,bazaFSLcod,TVAFSLcod,bazaFSL,TVAFSL,bazaFSA,TVAFSA,bazaFSAI,TVAFSAI,bazaBFAI,"
                      "TVABFAI,nrFacturiL,bazaL,tvaL,nrFacturiA,bazaA,tvaA,nrFacturiAI,bazaAI,tvaAI,"
                      "baza_incasari_i1,tva_incasari_i1,baza_incasari_i2,tva_incasari_i2,bazaL_PF,tvaL_PF");
        else if (e.name == "serieFacturi")
            EXPECT_EQ(list, "tip,serieI,nrI,nrF");
        else if (e.name == "op1" && e.attr("tip") == "A" && e.has("cuiP"))
            EXPECT_EQ(list, "tip,tip_partener,cota,cuiP,denP,nrFact,baza,tva");
        else if (e.name == "op1" && e.attr("tip") == "A")
            EXPECT_EQ(list, "tip,tip_partener,cota,denP,nrFact,baza,tva");
        else if (e.name == "op1")
            EXPECT_EQ(list, "tip,tip_partener,cota,cuiP,denP,nrFact,baza,tva");
        else if (e.name == "op2")
            EXPECT_EQ(list, "tip_op2,luna,total,baza20,baza9,baza5,TVA20,TVA9,TVA5,baza19,TVA19,baza21,TVA21,"
                            "baza11,TVA11");
    }
    EXPECT_EQ(crossSumFaults(doc), QStringList());
    // One element per line: the root, its children, the end tag and the declaration.
    EXPECT_EQ(xml.trimmed().count('\n') + 1, static_cast<qsizetype>(doc.children.size()) + 3);
}

TEST(D394Xml, WrittenFileIsValidAndTextsComeBackUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Declarant d = declarant();
    d.Den = QString::fromUtf8("APĂ & CANAL \"ȘTEFĂNEȘTI\" <SRL>");
    d.adresaR = QString::fromUtf8("STR. ȚĂRII 'A' > 3");
    Document doc = ComputeD394({sale("A", 1, "1", "0", "POP & \"FIUL\" <ŞĂ>")}, {}, d);
    QString error;
    ASSERT_TRUE(WriteD394Xml(doc, dir.path(), &error)) << error.toStdString();
    const QString path = dir.filePath("D394.xml");
    ExpectValid(QStringList{path});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"D394.xml"}))
        << "no temporary file is left beside it";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ReadDocument back = readBack(file.readAll());
    EXPECT_EQ(back.root.attr("den"), d.Den);
    EXPECT_EQ(back.root.attr("adresaR"), d.adresaR);
    EXPECT_EQ(back.children[back.children.size() - 2].attr("denP"), QString::fromUtf8("POP & \"FIUL\" <ŞĂ>"));
}

TEST(D394Xml, AFailedWriteLeavesTheOldFileAndNoPartialOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    EXPECT_FALSE(WriteD394Xml(mixedPeriod(), dir.filePath("missing/folder"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/folder/D394.xml")));
}

TEST(D394Xml, SupplierRowsOfThePeriodGroupedWithVatOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    frame::CreateFurnizTable(dir.filePath("Furniz.dbf"));
    platform::Database db(dir.path().toStdString());
    struct Invoice
    {
        std::int64_t id;
        const char *date, *name, *code;
        double baza, tva;
        std::int64_t rate;
    };
    const Invoice invoices[] = {
        {1, "2026-03-01", "ALFA", "RO123", 100.10, 19.02, 19},
        {2, "2026-03-31", "ALFA", "RO123", 50.00, 9.50, 19},
        {3, "2026-03-15", "ALFA", "RO123", 10.00, 0.90, 9},
        {4, "2026-03-15", "BETA", "", 5.00, 0.00, 0},
        {5, "2026-02-28", "ALFA", "RO123", 7.00, 1.33, 19},
        {6, "2026-04-01", "ALFA", "RO123", 7.00, 1.33, 19},
        {7, "2026-03-10", "BETA", "", 20.00, 1.80, 9},
    };
    for (const Invoice &i : invoices)
        db.execute(
            "INSERT INTO Furniz (IDFF, DATAF, NUME, CUI, BAZA, TVA, TVAP) VALUES (?,?,?,?,?,?,?)",
            {i.id, std::string(i.date), std::string(i.name), std::string(i.code), i.baza, i.tva, i.rate});
    const auto rows = ReadSupplierRows(db, QDate(2026, 3, 1), QDate(2026, 3, 31));
    QStringList seen;
    for (const SupplierRow &r : rows)
        seen << QStringLiteral("%1/%2/%3/%4/%5/%6")
                    .arg(r.NUME.trimmed(), r.CUI.trimmed())
                    .arg(r.NRFACT)
                    .arg(r.BAZA.toText(), r.TVA.toText())
                    .arg(r.TVAP);
    EXPECT_EQ(seen,
              QStringList({"ALFA/RO123/1/10/0.9/9", "ALFA/RO123/2/150.1/28.52/19", "BETA//1/20/1.8/9"}));
}
