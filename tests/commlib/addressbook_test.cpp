// The Ethernet address book: its file, its splitting and the dialog's edits of it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "commlib/addressbook.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

using commlib::AddressBookEditor;
using commlib::PortAddrMgr;
using commlib::SearchToken;

namespace {

// Checks the address book from the bottom up: SearchToken splits lines, PortAddrMgr keeps the
// entries and their file, and AddressBookEditor ties a book to two combo boxes and a port field.
// Lines are "address,description,port", and the order of the entries in the book is the order in
// the file and in both boxes. The fixtures build on each other: one gives a book in its own
// temporary folder, the next adds the boxes and scripted messages. The editor's handlers are
// called directly, after the boxes have been set to what a user would have entered.
struct TokenCase {
    const char *text;
    std::vector<std::string> tokens;
};

TEST(SearchToken, SplitsAtEveryDelimiterAndNothingWithoutOne)
{
    // N delimiters give N + 1 fields, empty ones included, so ",," gives three. Text without a
    // delimiter gives no field at all, not one field holding the whole text.
    const TokenCase cases[] = {
        {"10.0.0.1,Plant,502", {"10.0.0.1", "Plant", "502"}},
        {"a,b,", {"a", "b", ""}},
        {",,", {"", "", ""}},
        {"no delimiter", {}},
        {"", {}},
        {"a,b,c,d", {"a", "b", "c", "d"}},
    };
    for (const TokenCase &c : cases) {
        const SearchToken split(c.text, ",");
        ASSERT_EQ(split.Count(), static_cast<int>(c.tokens.size())) << c.text;
        for (int i = 0; i < split.Count(); ++i)
            EXPECT_EQ(split.GetToken(i), c.tokens[static_cast<size_t>(i)]) << c.text;
        // An index outside the fields, one past the end or negative, gives an empty string and
        // does not throw.
        EXPECT_EQ(split.GetToken(split.Count()), "") << c.text;
        EXPECT_EQ(split.GetToken(-1), "") << c.text;
    }
}

TEST(SearchToken, StopsAtTheFieldsAskedForAndSplitsALongLineInOnePass)
{
    // With a limit of four, splitting stops after three delimiters and the last field takes the
    // rest with its commas: a, b, c and "d,e".
    const SearchToken capped("a,b,c,d,e", ",", 4);
    ASSERT_EQ(capped.Count(), 4);
    EXPECT_EQ(capped.GetToken(3), "d,e");
    // The limit is a ceiling: text with fewer fields is not padded up to it.
    EXPECT_EQ(SearchToken("a,b,c", ",", 4).Count(), 3);

    // A line of a million commas: split whole it gives every (empty) field; a time that
    // grew with the square of the length would not finish here.
    const std::string commas(1000000, ',');
    const SearchToken all(commas, ",");
    EXPECT_EQ(all.Count(), 1000001);
    // Three commas end the three empty fields in front, so the fourth field holds the other
    // 999997.
    EXPECT_EQ(SearchToken(commas, ",", 4).GetToken(3).size(), commas.size() - 3);
}

class AddressBookFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        book.SetFolder(folder.path());
    }
    QString Path() const { return folder.filePath(PortAddrMgr::kFileName); }
    void Write(const QByteArray &content)
    {
        // Opening for writing empties an existing file, and leaving the function closes it, so the
        // book finds the whole content on its next load.
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray Read() const
    {
        QFile file(Path());
        // A file that cannot be opened reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    PortAddrMgr book;
};

TEST_F(AddressBookFile, ReadsWellFormedLinesAndSkipsTheOthers)
{
    const std::string longDescription(40, 'D');
    Write(QByteArray("10.0.0.1,") + longDescription.c_str() + ",502\n"
          "1.2.3.4,four,fields,9\n"
          "\n"
          "no commas at all\n"
          "host.example,Trailing letters, 8080abc\r\n"
          "10.0.0.9,Too big,70000\n"
          "10.0.0.8,No number,x\n");
    // Skipped lines do not make the load fail. Of the seven lines three remain: the one with the
    // 40-letter description, uncut, host.example and 10.0.0.8. Four fields, an empty line, no
    // commas and a port above 65535 each lose their line.
    ASSERT_EQ(book.LoadFromFile(PortAddrMgr::kFileName), 0);
    ASSERT_EQ(book.Count(), 3);
    EXPECT_EQ(book.GetItem(0).description, longDescription);
    EXPECT_EQ(book.GetItem(0).port, 502);
    EXPECT_EQ(book.GetItem(1).address, "host.example");
    // Leading digits are enough: " 8080abc" gives 8080 in spite of the blank and the letters.
    EXPECT_EQ(book.GetItem(1).port, 8080);
    EXPECT_EQ(book.GetItem(2).address, "10.0.0.8");
    // A port without digits becomes 0 and keeps its line, whereas the 70000 above drops it.
    EXPECT_EQ(book.GetItem(2).port, 0);
    // Reading past the end throws, unlike RemoveItem() and SetItem(), which ignore such an index.
    EXPECT_THROW(book.GetItem(3), std::out_of_range);
}

TEST_F(AddressBookFile, WrittenBookReadsBackInOrderAndEndsWithALineBreak)
{
    book.AddItem("10.0.0.1", "Plant A", 502);
    book.AddItem("analyzer.local", "Lab", 10001);
    // An empty description and port 0 are valid and have to survive the round trip as ",,0".
    book.AddItem("192.168.1.20", "", 0);
    ASSERT_EQ(book.SaveToFile(PortAddrMgr::kFileName), 0);
    EXPECT_EQ(Read(), QByteArray("10.0.0.1,Plant A,502\nanalyzer.local,Lab,10001\n192.168.1.20,,0\n"));
    // The book is the sole file in the folder, so saving leaves no temporary file behind.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files) == QStringList{PortAddrMgr::kFileName});

    // A second manager reads the file, so nothing can come from the first one's memory.
    PortAddrMgr again;
    again.SetFolder(folder.path());
    ASSERT_EQ(again.LoadFromFile(PortAddrMgr::kFileName), 0);
    ASSERT_EQ(again.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again.GetItem(i).address, book.GetItem(i).address);
        EXPECT_EQ(again.GetItem(i).description, book.GetItem(i).description);
        EXPECT_EQ(again.GetItem(i).port, book.GetItem(i).port);
    }
}

TEST_F(AddressBookFile, MissingOversizedOrUnwritableFilesAreReportedAndEmptyTheBook)
{
    book.AddItem("kept", "until load", 1);
    // A failed load empties the book; the entry added just before does not survive it.
    EXPECT_EQ(book.LoadFromFile(PortAddrMgr::kFileName), -1);
    EXPECT_EQ(book.Count(), 0);

    // One byte over the limit is enough for a refusal, and LastError() names the size as the
    // reason.
    Write(QByteArray(PortAddrMgr::kMaxFileBytes + 1, 'x'));
    EXPECT_EQ(book.LoadFromFile(PortAddrMgr::kFileName), -1);
    EXPECT_EQ(book.Count(), 0);
    EXPECT_TRUE(book.LastError().contains(QStringLiteral("larger")));

    book.AddItem("10.0.0.1", "A", 1);
    book.SetFolder(folder.filePath(QStringLiteral("no/such/folder")));
    EXPECT_EQ(book.SaveToFile(PortAddrMgr::kFileName), -1);
    EXPECT_TRUE(book.LastError().contains(QStringLiteral("could not be written")));
    // A failed save, unlike a failed load, leaves the entries in memory.
    EXPECT_EQ(book.Count(), 1);
}

TEST(PortAddrMgr, InsertGoesBeforeTheIndexAppendsToAnEmptyBookAndIgnoresOtherIndexes)
{
    PortAddrMgr book;
    book.InsertItem(7, "first", "", 1);  // empty book: any index appends
    book.InsertItem(1, "last", "", 3);   // index == Count: at the end
    // Inserting at index 1 moves "last" from 1 to 2, which gives first, middle, last.
    book.InsertItem(1, "middle", "", 2);
    book.InsertItem(-1, "bad", "", 0);
    // With three entries the highest index accepted is 3, the place after the last one; 4 is
    // ignored like -1.
    book.InsertItem(4, "bad", "", 0);
    ASSERT_EQ(book.Count(), 3);
    EXPECT_EQ(book.GetItem(0).address, "first");
    EXPECT_EQ(book.GetItem(1).address, "middle");
    EXPECT_EQ(book.GetItem(2).address, "last");
    EXPECT_EQ(book.IndexOf("last"), 2);
    // The search for an address tells upper from lower case.
    EXPECT_EQ(book.IndexOf("LAST"), -1);
    book.RemoveItem(5);
    book.SetItem(3, "x", "", 0);
    EXPECT_EQ(book.Count(), 3);
}

// The dialog's boxes over a book in a temporary folder, with scripted message boxes.
class AddressBookDialog : public AddressBookFile {
protected:
    void SetUp() override
    {
        AddressBookFile::SetUp();
        auto service = std::make_unique<platform::ScriptedDialogService>();
        dialogs = service.get();
        platform::SetDialogs(std::move(service));
        // Both boxes have to be editable, since setEditText() does nothing on a box without an
        // edit field.
        ethAddr.setEditable(true);
        comDesc.setEditable(true);
    }
    void TearDown() override { platform::SetDialogs(nullptr); }
    QStringList Items(const QComboBox &box) const
    {
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        return items;
    }

    platform::ScriptedDialogService *dialogs = nullptr;
    QComboBox ethAddr, comDesc;
    QLineEdit ledPort;
    // The editor works on the base fixture's book and on the three widgets declared above it, so
    // it is built after them and destroyed first.
    AddressBookEditor editor{book, &ethAddr, &comDesc, &ledPort};
};

TEST_F(AddressBookDialog, ShowSelectsTheStoredAddressAndChoosingShowsItsPort)
{
    Write("10.0.0.1,Plant A,502\n10.0.0.2,Plant B,503\n");
    editor.FormShow(QStringLiteral("10.0.0.2"));
    EXPECT_EQ(Items(ethAddr), (QStringList{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(Items(comDesc), (QStringList{"Plant A", "Plant B"}));
    EXPECT_EQ(editor.CurrentIndex(), 1);
    EXPECT_EQ(comDesc.currentIndex(), 1);

    // The index is set from code and the handler called by hand, as no dialog connects the box's
    // signals here.
    comDesc.setCurrentIndex(0);
    editor.comDescSelect();
    EXPECT_EQ(editor.CurrentIndex(), 0);
    EXPECT_EQ(ethAddr.currentIndex(), 0);
    EXPECT_EQ(ledPort.text(), QStringLiteral("502"));
}

TEST_F(AddressBookDialog, EnterInTheAddressBoxAddsANewAddressOnceAndChecksTheBoxes)
{
    Write("10.0.0.1,Plant A,502\n");
    editor.FormShow(QString());
    ledPort.setText(QStringLiteral("600"));

    ethAddr.setEditText(QStringLiteral("10.0.0.1"));
    editor.ethAddrKeyPress();  // already in the book
    // An address already in the book changes nothing, not even its port: the 600 in the port field
    // is not stored.
    EXPECT_EQ(Read(), QByteArray("10.0.0.1,Plant A,502\n"));

    ethAddr.setEditText(QStringLiteral("10.0.0.7"));
    editor.ethAddrKeyPress();
    // A new address goes to the front of the book and, lacking a description, is given the address
    // itself as one.
    EXPECT_EQ(Read(), QByteArray("10.0.0.7,10.0.0.7,600\n10.0.0.1,Plant A,502\n"));
    EXPECT_EQ(Items(comDesc), (QStringList{"10.0.0.7", "Plant A"}));
    EXPECT_EQ(comDesc.currentIndex(), 0);

    struct Refused {
        QString address, port, message;
    };
    // The refusals cover an empty address, an empty port, a port that is neither number nor known
    // service, and a comma, which would split the saved line into more fields than it may have.
    const Refused refused[] = {
        {"", "600", "IP Address should not be empty, please input valid IP Address"},
        {"10.0.0.8", "", "Port should not be empty, please input valid Port Value"},
        {"10.0.0.8", "no-such-service", "Port should not be empty, please input valid Port Value"},
        {"10.0.0.8,evil", "600", "The address book cannot hold a comma"},
    };
    for (const Refused &r : refused) {
        ethAddr.setEditText(r.address);
        ledPort.setText(r.port);
        editor.ethAddrKeyPress();
        ASSERT_FALSE(dialogs->Records().empty());
        EXPECT_TRUE(dialogs->Records().back().text.startsWith(r.message)) << qPrintable(r.address);
        EXPECT_EQ(dialogs->Records().back().caption, QStringLiteral("Attention"));
    }
    // None of the four refusals added an entry: the two from before are still the whole book.
    EXPECT_EQ(book.Count(), 2);

    // A service name, "telnet" (the default port) among them, is a port.
    ethAddr.setEditText(QStringLiteral("10.0.0.9"));
    ledPort.setText(QStringLiteral("telnet"));
    editor.ethAddrKeyPress();
    ASSERT_EQ(book.Count(), 3);
    EXPECT_EQ(book.GetItem(0).port, 23);
}

TEST_F(AddressBookFile, LivesInTheDataFolderAndAnOldBookBesideTheProgramIsMovedOnce)
{
    QTemporaryDir programFolder;
    ASSERT_TRUE(programFolder.isValid());
    const QString old = programFolder.filePath(PortAddrMgr::kFileName);
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("10.0.0.1,Old plant,502\n");
    }
    PortAddrMgr installed;
    // Comparing QDir objects instead of strings keeps differences in how the path is written out
    // of the result.
    EXPECT_EQ(QDir(installed.Folder()), QDir(platform::AppDataFolder()));
    installed.SetFolder(folder.path());
    installed.SetLegacyFolder(programFolder.path());
    // The data folder has no book yet, so the load turns to the program's folder. The file is
    // moved, not copied: it is gone from there and stands byte for byte in the data folder.
    ASSERT_EQ(installed.LoadFromFile(PortAddrMgr::kFileName), 0);
    ASSERT_EQ(installed.Count(), 1);
    EXPECT_EQ(installed.GetItem(0).description, "Old plant");
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_EQ(Read(), QByteArray("10.0.0.1,Old plant,502\n"));

    // From now on the book in the data folder is the one: an old file that reappears
    // beside the program is not read again.
    installed.AddItem("10.0.0.2", "New", 503);
    ASSERT_EQ(installed.SaveToFile(PortAddrMgr::kFileName), 0);
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("10.9.9.9,Stale,1\n");
    }
    ASSERT_EQ(installed.LoadFromFile(PortAddrMgr::kFileName), 0);
    EXPECT_EQ(installed.Count(), 2);
    // The stale file is left where it is, neither read nor removed.
    EXPECT_TRUE(QFile::exists(old));
}

TEST_F(AddressBookDialog, DescriptionAndPortEditsRewriteTheCurrentEntry)
{
    Write("10.0.0.1,Plant A,502\n10.0.0.2,Plant B,503\n");
    editor.FormShow(QStringLiteral("10.0.0.2"));
    comDesc.setEditText(QStringLiteral("Stack 2"));
    ledPort.setText(QStringLiteral("1502"));
    // Enter in the description box stores the port field as well, so both edits reach the second
    // entry in a single write.
    editor.comDescKeyDown();
    EXPECT_EQ(Read(), QByteArray("10.0.0.1,Plant A,502\n10.0.0.2,Stack 2,1502\n"));
    // The box's list is refreshed with the new description; the other entry keeps its place.
    EXPECT_EQ(Items(comDesc), (QStringList{"Plant A", "Stack 2"}));

    ledPort.setText(QStringLiteral("2000"));
    editor.ledPortKeyPress();
    EXPECT_EQ(book.GetItem(1).port, 2000);
    EXPECT_EQ(Read(), QByteArray("10.0.0.1,Plant A,502\n10.0.0.2,Stack 2,2000\n"));
}

TEST_F(AddressBookDialog, DeletingTheLastEntryEmptiesBothBoxes)
{
    Write("10.0.0.1,Plant A,502\n");
    editor.FormShow(QStringLiteral("10.0.0.1"));
    editor.btnDeleteClick();
    EXPECT_EQ(ethAddr.count(), 0);
    EXPECT_EQ(comDesc.count(), 0);
    EXPECT_TRUE(ethAddr.currentText().isEmpty());
    // An empty book has no current entry, which is what -1 stands for; the next delete finds
    // nothing to act on.
    EXPECT_EQ(editor.CurrentIndex(), -1);
    EXPECT_EQ(Read(), QByteArray());
    editor.btnDeleteClick();  // nothing left: nothing happens
    EXPECT_EQ(book.Count(), 0);
}

TEST_F(AddressBookDialog, AFailedWriteIsReportedAndTheBookKeepsTheChange)
{
    editor.FormShow(QString());
    // The folder is changed after the dialog is shown, so that it is the write that fails.
    book.SetFolder(folder.filePath(QStringLiteral("missing")));
    ethAddr.setEditText(QStringLiteral("10.0.0.3"));
    ledPort.setText(QStringLiteral("502"));
    editor.AddAddressOnOk();
    // The entry stays in the book although the message reports that it could not be saved.
    EXPECT_EQ(book.Count(), 1);
    ASSERT_FALSE(dialogs->Records().empty());
    EXPECT_TRUE(dialogs->Records().back().text.contains(QStringLiteral("could not be written")));
}

} // namespace
