// The four listing exports (exact lines, filters, proposed names; HTML and XML read
// back by Python's parsers even with markup characters in the names) and ZIP
// Information with sums beyond 4 GiB.

#include <QLabel>

#include "app/commands/ListingExport.h"
#include "app/list/ArchiveTotals.h"
#include "dialogs/InfoForm.h"
#include "uibase/SizeFormat.h"
#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

// The address shown in the footers of the plain-text and HTML listings.
const QString kSite = QStringLiteral("https://quiba.example.org/quiba/");

// Runs a Python script with the given arguments and returns what it printed.
std::string RunPython(const std::string& script, const QStringList& arguments)
{
    // The scratch folder and the script are deleted when the function returns.
    QTemporaryDir scratch;
    const std::string scriptPath = scratch.filePath("script.py").toStdString();
    WriteFile(scriptPath, script);
    std::string command = "python3 " + Quote(scriptPath);
    for (const QString& argument : arguments)
        command += " " + Quote(argument.toStdString());
    // Only the printed output is returned. The exit code is not checked, so a failing script shows
    // up as wrong output.
    return RunCommand(command).output;
}

std::string FileText(const QString& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path.toStdString());
    return std::string(bytes.begin(), bytes.end());
}

// Every line, the last one included, ends with CR LF, as the exported listings do. An empty list
// gives an empty string.
std::string CrLfLines(const QStringList& lines)
{
    std::string text;
    for (const QString& line : lines)
        text += line.toStdString() + "\r\n";
    return text;
}

class ExportTest : public ArchiveCommandTest {
protected:
    // An archive whose own name and entry names hold every character that means
    // something in markup or in comma-separated text.
    void MakeHostileArchive()
    {
        // The archive's own name holds &, double quotes, angle brackets and spaces, which reach
        // the listing titles and the XML name attribute.
        hostile_ = root_ + "/a&b \"quoted\" <list>.zip";
        ASSERT_TRUE(MakeZip(hostile_, {{"a.txt", "a"},
                                       {"docs/b&c.txt", "b"},
                                       {"docs/<script>x.txt", "s"},
                                       {"it's \"q\".txt", "q"},
                                       {"x,y.txt", "xy"}}));
    }

    // Exports the open archive in a form to target (answering the save dialog).
    void Export(QAction* action, const QString& target)
    {
        // The save dialog's answer (accepted, with target as the file) is queued before the action
        // runs, because the action asks for its file first.
        prompts_.fileAnswers.push_back({true, target});
        action->trigger();
    }

    QString hostile_;
};

}  // namespace

TEST(ListingExport, CsvFieldsAreQuotedOnlyWhenNeeded)
{
    // A field is quoted only when it holds a comma, a double quote, LF or CR, and a quote inside
    // is doubled. For example q"t.txt becomes "q""t.txt". Backslashes, apostrophes and angle
    // brackets pass unchanged.
    const std::pair<QString, QString> cases[] = {
        {"a.txt", "a.txt"},
        {"docs\\b.txt", "docs\\b.txt"},
        {"x,y.txt", "\"x,y.txt\""},
        {"q\"t.txt", "\"q\"\"t.txt\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"it's <fine>", "it's <fine>"},
    };
    for (const auto& [name, field] : cases)
        EXPECT_EQ(CsvField(name), field) << name.toStdString();
}

TEST(ListingExport, ProposedNamesAndFilters)
{
    struct Case {
        TListingForm form;
        const char* archive;
        const char* proposed;
        const char* filter;
    };
    // Only the last extension is replaced, so pack.tar.zip becomes pack.tar.txt. Dots in folder
    // names such as v1.2 or u.d are ignored, and a name without an extension gets one appended.
    // Each filter is a list of description|pattern pairs joined by |.
    const Case cases[] = {
        {TListingForm::Ascii, "/home/u/pack.zip", "/home/u/pack.txt", "TXT Files (*.txt)|*.txt|All Files (*.*)|*.*"},
        {TListingForm::CommaSeparated, "/home/u/v1.2/pack.tar.zip", "/home/u/v1.2/pack.tar.txt",
         "TXT Files (*.txt)|*.txt|All Files (*.*)|*.*"},
        {TListingForm::Html, "/home/u/pack.zip", "/home/u/pack.htm",
         "HTML Files (*.htm, *.html)|*.htm;*.html|All Files (*.*)|*.*"},
        {TListingForm::Xml, "/home/u.d/pack", "/home/u.d/pack.xml", "XML Files (*.xml)|*.xml|All Files (*.*)|*.*"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListingProposedName(c.form, c.archive), c.proposed);
        EXPECT_EQ(ListingFilter(c.form), c.filter);
    }
}

TEST(ArchiveTotals, RatioRoundsHalvesToEven)
{
    struct Case {
        uint64_t packed;
        uint64_t size;
        int ratio;
    };
    // The ratio is 100 minus the packed share in percent, rounded half to even. 1/8 is 12.5 %,
    // which rounds to 12 and gives 88; 3/8 is 37.5 %, which rounds to 38 and gives 62. A zero size
    // gives 0 whatever the packed size is.
    const Case cases[] = {
        {40, 100, 60},
        {0, 0, 0},
        {7, 0, 0},
        {0, 5, 100},
        {1, 8, 88},   // 12.5 % packed: halves to 12
        {3, 8, 62},   // 37.5 %: to 38
        {5, 8, 38},   // 62.5 %: to 62
        {1, 3, 67},
        {150, 100, -50},
        {UINT64_MAX, UINT64_MAX, 0},
        {uint64_t(1) << 62, uint64_t(1) << 63, 50},
        {uint64_t(1) << 63, uint64_t(1) << 62, -100},
        {UINT64_MAX, 1, 100 - std::numeric_limits<int>::max()},
    };
    // The 64-bit cases show that packed × 100 does not overflow: UINT64_MAX over itself is 100 %,
    // giving 0. A packed share beyond the int range is capped at the largest int, giving 100 −
    // INT_MAX.
    for (const Case& c : cases)
        EXPECT_EQ(CompressionRatio(c.packed, c.size), c.ratio) << c.packed << "/" << c.size;
}

TEST_F(ExportTest, EachFormWritesItsExactLines)
{
    MakeHostileArchive();
    Open(hostile_);
    const QString folder = root_ + "/";
    struct Case {
        QAction* action;
        const char* extension;
        const char* filter;
        QStringList lines;
    };
    const QString name = hostile_;
    const QString htmlName = "a&amp;b &quot;quoted&quot; &lt;list&gt;.zip";
    // Both forms escape &, double quotes and angle brackets alike. They differ only on the
    // apostrophe: &#39; in HTML and &apos; in XML.
    const QString xmlName = "a&amp;b &quot;quoted&quot; &lt;list&gt;.zip";
    // The plain form has a header with the archive path, then the names with backslash separators
    // between blank lines, then a rule of 51 underscores and the footer. The comma form is a
    // single line. The XML form splits each name into a path with a trailing backslash and a bare
    // name, and its location is the folder with a trailing slash.
    const Case cases[] = {
        {window_->Actions.ExportAscii, ".txt", "TXT Files (*.txt)|*.txt|All Files (*.*)|*.*",
         {"Filename: " + name, "", "a.txt", "docs\\b&c.txt", "docs\\<script>x.txt", "it's \"q\".txt", "x,y.txt", "",
          QString(51, '_'), "Listing generated by Quiba 5, " + kSite}},
        {window_->Actions.ExportComma, ".txt", "TXT Files (*.txt)|*.txt|All Files (*.*)|*.*",
         {"a.txt,docs\\b&c.txt,docs\\<script>x.txt,\"it's \"\"q\"\".txt\",\"x,y.txt\""}},
        {window_->Actions.ExportHtml, ".htm", "HTML Files (*.htm, *.html)|*.htm;*.html|All Files (*.*)|*.*",
         {"<html><head><meta charset=\"UTF-8\"><title>Contents of " + EscapeHtml(name) + "</title></head>", "<body>",
          "<H1>Contents of " + EscapeHtml(name) + "</H1>", "<UL>", "<LI>a.txt</LI>", "<LI>docs\\b&amp;c.txt</LI>",
          "<LI>docs\\&lt;script&gt;x.txt</LI>", "<LI>it&#39;s &quot;q&quot;.txt</LI>", "<LI>x,y.txt</LI>", "</UL>",
          "<br>", "<hr>", "Listing generated by Quiba 5, <a href=\"" + kSite + "\">" + kSite + "</a>", "</body>"}},
        {window_->Actions.ExportXml, ".xml", "XML Files (*.xml)|*.xml|All Files (*.*)|*.*",
         {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>",
          "<zipfile name=\"" + EscapeXml(name) + "\" location=\"" + folder + "\">",
          "<file name=\"a.txt\" path=\"\"/>", "<file name=\"b&amp;c.txt\" path=\"docs\\\"/>",
          "<file name=\"&lt;script&gt;x.txt\" path=\"docs\\\"/>",
          "<file name=\"it&apos;s &quot;q&quot;.txt\" path=\"\"/>", "<file name=\"x,y.txt\" path=\"\"/>",
          "</zipfile>"}},
    };
    EXPECT_TRUE(EscapeHtml(name).endsWith(htmlName));
    EXPECT_TRUE(EscapeXml(name).endsWith(xmlName));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const QString target = root_ + "/listing" + c.extension;
        // The old file is removed first, so output from an earlier case cannot pass for this
        // one's.
        QFile::remove(target);
        Export(c.action, target);
        ASSERT_FALSE(prompts_.fileRequests.empty());
        const FileDialogRequest& request = prompts_.fileRequests.back();
        EXPECT_EQ(request.filter, c.filter);
        // The proposed name is the archive's path with .zip replaced by the form's extension.
        EXPECT_EQ(request.fileName, QString(name).replace(".zip", c.extension));
        EXPECT_TRUE(request.confirmOverwrite);
        EXPECT_EQ(FileText(target), CrLfLines(c.lines));
    }
}

TEST_F(ExportTest, PythonReadsTheMarkupAndTheCommaSeparatedLine)
{
    if (!HasTool("python3"))
        GTEST_SKIP();
    MakeHostileArchive();
    Open(hostile_);
    const QString html = root_ + "/listing.htm";
    const QString xml = root_ + "/listing.xml";
    const QString csv = root_ + "/listing.csv";
    Export(window_->Actions.ExportHtml, html);
    Export(window_->Actions.ExportXml, xml);
    Export(window_->Actions.ExportComma, csv);

    // The parser sees exactly the page's own tags, and the names as text.
    const std::string htmlScript =
        "import sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    def __init__(self):\n"
        "        super().__init__(); self.tags = []; self.items = []; self.inli = False\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        self.tags.append(tag); self.inli = tag == 'li'\n"
        "        if tag == 'li': self.items.append('')\n"
        "    def handle_endtag(self, tag):\n"
        "        self.inli = False\n"
        "    def handle_data(self, data):\n"
        "        if self.inli: self.items[-1] += data\n"
        "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
        "print(' '.join(p.tags)); print('|'.join(p.items))\n";
    // HTMLParser reports tag names in lower case. Only the page's own tags appear, so no entry
    // name such as <script>x.txt was read as markup, and the decoded item text gives back the
    // exact names.
    EXPECT_EQ(RunPython(htmlScript, {html}),
              "html head meta title body h1 ul li li li li li br hr a\n"
              "a.txt|docs\\b&c.txt|docs\\<script>x.txt|it's \"q\".txt|x,y.txt\n");

    const std::string xmlScript =
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "print(root.tag, root.get('name'), root.get('location'))\n"
        "for f in root: print(f.tag + '|' + f.get('path') + '|' + f.get('name'))\n";
    // ElementTree undoes the escaping in both attributes, giving back the archive path and each
    // entry's path and name.
    EXPECT_EQ(RunPython(xmlScript, {xml}),
              "zipfile " + hostile_.toStdString() + " " + root_.toStdString() + "/\n"
              "file||a.txt\nfile|docs\\|b&c.txt\nfile|docs\\|<script>x.txt\nfile||it's \"q\".txt\nfile||x,y.txt\n");

    const std::string csvScript =
        "import sys, csv\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
        "print(len(rows)); print('|'.join(rows[0]))\n";
    // Python's csv reader finds one row, with the five names as its fields.
    EXPECT_EQ(RunPython(csvScript, {csv}), "1\na.txt|docs\\b&c.txt|docs\\<script>x.txt|it's \"q\".txt|x,y.txt\n");
}

TEST_F(ExportTest, EmptyCancelledAndUnwritable)
{
    // The comma-separated form of an empty archive writes nothing; the others write
    // their frame.
    const QString empty = root_ + "/empty.zip";
    ASSERT_TRUE(MakeZip(empty, {}));
    Open(empty);
    // The comma form of an empty archive creates no file at all.
    Export(window_->Actions.ExportComma, root_ + "/empty.txt");
    EXPECT_FALSE(QFileInfo::exists(root_ + "/empty.txt"));
    Export(window_->Actions.ExportXml, root_ + "/empty.xml");
    EXPECT_EQ(FileText(root_ + "/empty.xml"),
              CrLfLines({"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>",
                         "<zipfile name=\"" + empty + "\" location=\"" + root_ + "/\">", "</zipfile>"}));

    // A cancelled dialog writes nothing.
    Open(archive_);
    // A cancelled save dialog: the false answer means no file is chosen.
    prompts_.fileAnswers.push_back({false, QString()});
    window_->Actions.ExportAscii->trigger();
    EXPECT_TRUE(prompts_.messages.empty());

    // A file that cannot be written is reported.
    const QString unwritable = root_ + "/no such folder/list.txt";
    // This OK answers the error box. The messages list was still empty up to here.
    prompts_.messageAnswers.push_back(mbOk);
    Export(window_->Actions.ExportAscii, unwritable);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_TRUE(prompts_.messages[0].text.startsWith("Could not write " + unwritable)) <<
        prompts_.messages[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

TEST_F(ExportTest, ListingsHoldEveryEntryWhateverTheTreeShows)
{
    window_->Actions.FolderTree->trigger();  // the tree is shown, its root selected
    Open(archive_);
    ASSERT_FALSE(window_->FolderTreeView().isHidden());
    // The list shows only what the selected tree folder holds, fewer than the archive's three
    // entries.
    ASSERT_LT(window_->ListModel().rowCount(), 3);
    const QString target = root_ + "/all.txt";
    Export(window_->Actions.ExportComma, target);
    // All three entries, sub\three.txt included, in archive order.
    EXPECT_EQ(FileText(target), "one.txt,two.txt,sub\\three.txt\r\n");
}

TEST_F(ExportTest, InformationSumsBeyondFourGiB)
{
    // Three entries whose directory records claim 0xF0000000 bytes each
    // (11.25 GiB together): the engine's entry sizes are still 32-bit, so the records
    // are edited instead of compressing gigabytes of zeros.
    const QString big = root_ + "/big.zip";
    ASSERT_TRUE(MakeZip(big, {{"z1", std::string(1000, '\0')}, {"z2", std::string(2000, '\0')},
                              {"z3", std::string(3000, '\0')}}));
    // The script writes the 32-bit uncompressed-size field, which sits at offset 24 of each
    // central directory header (signature PK\x01\x02). It searches on from 4 bytes past each
    // match, then prints the compressed total as Python reads it.
    const std::string patch =
        "import sys, struct, zipfile\n"
        "data = bytearray(open(sys.argv[1], 'rb').read())\n"
        "at = data.find(b'PK\\x01\\x02')\n"
        "while at >= 0:\n"
        "    struct.pack_into('<I', data, at + 24, 0xF0000000)\n"
        "    at = data.find(b'PK\\x01\\x02', at + 4)\n"
        "open(sys.argv[1], 'wb').write(data)\n"
        "print(sum(i.compress_size for i in zipfile.ZipFile(sys.argv[1]).infolist()))\n";
    // Trimmed to drop the newline that print adds.
    const QString packed = QString::fromStdString(RunPython(patch, {big})).trimmed();
    ASSERT_FALSE(packed.isEmpty());
    Open(big);
    ASSERT_EQ(window_->Engine().EntryCount(), 3);

    std::map<QString, QString> shown;
    prompts_.dialogScripts.push_back([&shown](QDialog& dialog) {
        auto& info = static_cast<TInfoForm&>(dialog);
        for (const QString& caption : TInfoForm::Captions())
            shown[caption] = info.Value(caption).text();
        return static_cast<int>(QDialog::Accepted);
    });
    window_->Actions.ZipInformation->trigger();
    ASSERT_EQ(prompts_.dialogsRun.back(), "ZIP Information");
    EXPECT_EQ(shown["Filename:"], big);
    // 3 × 0xF0000000 = 12079595520 bytes, which is 11.25 × 2^30.
    EXPECT_EQ(shown["Uncompressed Size:"], "11.25 GB (12079595520 bytes)");
    EXPECT_EQ(shown["Compressed Size:"], FormatSize(packed.toDouble()) + " (" + packed + " bytes)");
    // The packed total is tiny next to 11.25 GiB, so the ratio rounds to 100.
    EXPECT_EQ(shown["Ratio:"], "100 %");
    EXPECT_EQ(shown["Files:"], "3");
    EXPECT_EQ(shown["Compression Level:"], "6");
    EXPECT_EQ(shown["Encrypted:"], "No");
}

TEST_F(ExportTest, InformationAgreesWithPython)
{
    Open(archive_);
    // Python's sums, and its ratio from exact fractions with its own rounding (halves
    // to even).
    const std::string sums =
        "import sys, zipfile\n"
        "from fractions import Fraction\n"
        "infos = zipfile.ZipFile(sys.argv[1]).infolist()\n"
        "c = sum(i.compress_size for i in infos); u = sum(i.file_size for i in infos)\n"
        "print(c, u, round(100 - Fraction(c * 100, u)))\n";
    // The fields are the compressed total, the uncompressed total and the ratio. The last one
    // carries print's newline, which is why it is trimmed when compared below.
    const QStringList expected = QString::fromStdString(RunPython(sums, {archive_})).split(' ');
    ASSERT_EQ(expected.size(), 3);
    std::map<QString, QString> shown;
    prompts_.dialogScripts.push_back([&shown](QDialog& dialog) {
        auto& info = static_cast<TInfoForm&>(dialog);
        for (const QString& caption : TInfoForm::Captions())
            shown[caption] = info.Value(caption).text();
        return static_cast<int>(QDialog::Accepted);
    });
    window_->Actions.ZipInformation->trigger();
    EXPECT_TRUE(shown["Compressed Size:"].endsWith("(" + expected[0] + " bytes)"));
    EXPECT_TRUE(shown["Uncompressed Size:"].endsWith("(" + expected[1] + " bytes)"));
    EXPECT_EQ(shown["Ratio:"], expected[2].trimmed() + " %");
    EXPECT_EQ(shown["Files:"], "3");
}
