#pragma once
// The Ethernet address book of the "Communications Setup" dialog: analyzer addresses with a
// description and a TCP port, kept in the text file "addrInfo.cfg" in the folder of the
// running executable, one "address,description,port" line per entry.
//
// The file has no quoting, so a text with a comma or a line break cannot be stored; the
// dialog's editor refuses such text instead of writing a line that would not read back.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace commlib {

// One entry of the book.
struct _item {
    std::string address;
    std::string description;
    int port = 0;
};

// Splits a text at a one-character delimiter: no delimiter gives no tokens at all,
// otherwise every piece between delimiters, the last one possibly empty. The text is split
// in place, in one pass; with maxTokens set, splitting stops at that many tokens, the last
// of which then holds the whole rest of the text (a reader that wants three fields asks
// for four and knows a line with more).
class SearchToken {
public:
    SearchToken(const std::string &text, const std::string &delimiter, int maxTokens = -1);
    virtual ~SearchToken() = default;

    int Count() const { return static_cast<int>(tokens_.size()); }
    // The token at index, or an empty string for an index outside 0 .. Count-1.
    std::string GetToken(int index) const;
    // One splitting step on the remainder; false when it held no further delimiter.
    bool NextToken();

private:
    std::string source_;
    size_t remainder_ = std::string::npos;  // where the text still to split starts
    std::vector<std::string> tokens_;
    int lastDelimiter_ = -1;
    std::string delimiter_;
};

// The book lives in the per-user data folder (an installed program cannot write beside
// its executable); a book left beside the executable by an earlier installation is read
// once from there and moved.
class PortAddrMgr {
public:
    static constexpr const char *kFileName = "addrInfo.cfg";
    // Limits of a file we accept: more is not an address book.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    static constexpr int kMaxEntries = 10000;

    PortAddrMgr();
    virtual ~PortAddrMgr() = default;

    void AddItem(const std::string &address, const std::string &description, int port);
    int Count() const { return static_cast<int>(items_.size()); }
    // The entry at index; an index that names no entry throws std::out_of_range.
    _item GetItem(int index) const;
    void RemoveItem(int index);
    // Into an empty book: appends whatever the index. Otherwise inserts before the entry
    // at 0 <= index <= Count (at the end for Count); any other index changes nothing.
    void InsertItem(int index, const std::string &address, const std::string &description, int port);
    void SetItem(int index, const std::string &address, const std::string &description, int port);
    int IndexOf(const std::string &address) const;
    bool Contains(const std::string &address) const { return IndexOf(address) >= 0; }

    // Writes the whole book to the named file in the folder (through a temporary file
    // renamed over the old one). 0 on success; -1 when it could not be written, with the
    // reason in LastError() and on the standard error stream. A file the last load refused
    // is never written over.
    int SaveToFile(const std::string &fileName);
    // Empties the book and reads the named file of the folder. 0 on success; -1 when the
    // file is not there, or is there but cannot be read whole: it cannot be opened or read,
    // is larger than kMaxFileBytes or holds more than kMaxEntries entries. Such a file is
    // refused: the book stays empty, and the file is not written over until a later load
    // reads it whole. Lines that are not exactly three comma-separated fields are skipped,
    // and so are lines whose port is not a number from 0 to 65535.
    int LoadFromFile(const std::string &fileName);
    // True when the last load of the named file of the folder refused it.
    bool Refused(const std::string &fileName) const;

    // The folder of the file: the per-user data folder unless a test sets another.
    QString Folder() const { return folder_; }
    void SetFolder(const QString &folder) { folder_ = folder; }
    // Where earlier installations kept the book: the executable's folder.
    void SetLegacyFolder(const QString &folder) { legacyFolder_ = folder; }
    QString LastError() const { return lastError_; }

private:
    // Moves a book found only in the legacy folder into the folder.
    void MoveLegacyBook(const QString &fileName);

    std::vector<_item> items_;
    QStringList unreadFiles_;  // paths refused by their last load
    QString folder_;
    QString legacyFolder_;
    QString lastError_;
};

// The address book's part of the "Communications Setup" dialog: the editable boxes
// "Analyzer IP Address:" (ethAddr) and "Description:" (comDesc) list the entries side by
// side, "Port" (ledPort) shows the chosen entry's port. Every change of the book is written
// to the file at once; a write that fails is reported in an "Attention" box, and so is a
// book refused when the dialog opens (it is then not written over).
class AddressBookEditor {
public:
    AddressBookEditor(PortAddrMgr &book, QComboBox *ethAddr, QComboBox *comDesc, QLineEdit *ledPort);

    // Loads the file and fills both boxes; selects the entry of the stored address.
    void FormShow(const QString &storedAddress);
    void comDescEnter();
    void comDescSelect();
    void ethAddrSelect();
    // Enter in the description, address and port boxes.
    void comDescKeyDown();
    void ethAddrKeyPress();
    void ledPortKeyPress();
    void btnDeleteClick();
    // OK with the Ethernet type: an address not yet in the book joins it.
    void AddAddressOnOk();

    int CurrentIndex() const { return current_; }
    // The port box as a TCP port: a number from 0 to 65535 or a service name ("telnet"
    // is 23); -1 when it is neither.
    int PortValue() const;

private:
    void Selected(QComboBox *chosen, QComboBox *other);
    bool Check(bool description);
    void AddAddress();
    void Save();

    PortAddrMgr &book_;
    QComboBox *ethAddr_;
    QComboBox *comDesc_;
    QLineEdit *ledPort_;
    int current_ = -1;
};

} // namespace commlib
