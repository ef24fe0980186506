/*
 * Keeps a list of addresses with description and port in a comma-separated text file and lets two
 * combo boxes and a port field edit it. PortAddrMgr loads the file, splitting its lines with
 * SearchToken, and writes it back whole. AddressBookEditor keeps row i of both boxes equal to
 * entry i of the book, with current_ as the shared index and -1 for no choice. Its edits change
 * boxes and book at the same index and then save. FormShow() must run first, since it loads the
 * book and fills the boxes.
 */
#include "commlib/addressbook.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "commlib/connect_tcp.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/savefile.h"

namespace commlib {

namespace {

constexpr const char *kAttention = "Attention";

// The editor's messages go through here, so they share one caption and a single OK button.
void Attention(const QString &text)
{
    platform::Dialogs().MessageBox(text, QString::fromLatin1(kAttention), platform::MB_OK);
}

// The decimal number at the start of a port field, leading blanks skipped; 0 when there is
// none. False when the number is not a TCP port (negative or above 65535).
bool LeadingPort(const std::string &text, int &port)
{
    // Text after the digits is ignored: " 8080x" gives 8080, and an empty field gives 0 and still
    // succeeds. When the result is false, port is left unchanged.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        digits = true;
        // Testing inside the loop also prevents overflow: the value is at most 65535 before the
        // next digit, so it cannot exceed 655359.
        if (value > 65535)
            return false;
    }
    // "-0" passes as 0; any other negative number is rejected.
    if (negative && digits && value != 0)
        return false;
    port = static_cast<int>(value);
    return true;
}

// A text the file can hold: no field separator and no line break.
bool Storable(const QString &text)
{
    // SaveToFile() writes the fields without quoting. A comma inside a description would give the
    // line four fields, and LoadFromFile() would then skip the entry.
    return !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

} // namespace

// --- SearchToken -----------------------------------------------------------------------

SearchToken::SearchToken(const std::string &text, const std::string &delimiter, int maxTokens)
    : source_(text), delimiter_(delimiter)
{
    // Only the first character of the delimiter is used for splitting; an empty one yields no
    // tokens.
    if (delimiter_.empty())
        return;
    const size_t at = source_.find(delimiter_[0]);
    // A text without any delimiter gives no token at all, not one token holding the whole text.
    if (at == std::string::npos)
        return;
    lastDelimiter_ = static_cast<int>(at);
    tokens_.push_back(source_.substr(0, at));
    remainder_ = at + 1;
    // The loop stops one short of the cap to leave room for the rest. With a cap of 4, "a,b,c,d,e"
    // yields a, b and c here, and "d,e" becomes the fourth token below. A negative cap means no
    // limit.
    while ((maxTokens < 0 || Count() + 1 < maxTokens) && NextToken()) {
    }
    // The cap reached: the rest is the last token.
    if (remainder_ != std::string::npos) {
        tokens_.push_back(source_.substr(remainder_));
        remainder_ = std::string::npos;
    }
}

// Cuts the next piece from remainder_, where npos means the text is used up. False says that
// nothing follows, not that nothing was added: the final piece is stored on the way to returning
// false.
bool SearchToken::NextToken()
{
    if (remainder_ == std::string::npos || delimiter_.empty())
        return false;
    const size_t at = source_.find(delimiter_[0], remainder_);
    if (at == std::string::npos) {
        lastDelimiter_ = -1;
        tokens_.push_back(source_.substr(remainder_));
        remainder_ = std::string::npos;
        return false;
    }
    lastDelimiter_ = static_cast<int>(at);
    tokens_.push_back(source_.substr(remainder_, at - remainder_));
    // After a trailing delimiter this equals the text's length, which is still a valid start, so
    // "a," ends with an empty second token.
    remainder_ = at + 1;
    return true;
}

std::string SearchToken::GetToken(int index) const
{
    // A missing token reads as an empty string, so a caller that must tell it from an empty field
    // has to check Count() first.
    if (index < 0 || index >= Count())
        return {};
    return tokens_[static_cast<size_t>(index)];
}

// --- PortAddrMgr -----------------------------------------------------------------------

PortAddrMgr::PortAddrMgr() : folder_(platform::AppDataFolder()), legacyFolder_(platform::ExecutableFolder()) {}

void PortAddrMgr::MoveLegacyBook(const QString &fileName)
{
    // When both folders are the same there is nothing to move, and going on would treat one file
    // as both source and target.
    if (legacyFolder_.isEmpty() || QDir(legacyFolder_) == QDir(folder_))
        return;
    const QString path = QDir(folder_).filePath(fileName);
    const QString legacy = QDir(legacyFolder_).filePath(fileName);
    // A book already in the data folder wins; the old one is then neither read nor removed.
    if (QFile::exists(path) || !QFile::exists(legacy))
        return;
    // QFile::copy() does not create folders, so the target folder is made first.
    QDir().mkpath(folder_);
    // If the copy fails the old file stays where it is, and the next load tries the move again.
    if (!QFile::copy(legacy, path)) {
        std::fprintf(stderr, "The address book \"%s\" could not be moved to \"%s\".\n", qPrintable(legacy),
                     qPrintable(path));
        return;
    }
    // Once copied it is never read from there again; a folder the user may not write
    // keeps the old file, harmlessly.
    QFile::remove(legacy);
}

void PortAddrMgr::AddItem(const std::string &address, const std::string &description, int port)
{
    items_.push_back(_item{address, description, port});
}

_item PortAddrMgr::GetItem(int index) const
{
    // Reading a missing entry throws, whereas RemoveItem() and SetItem() quietly ignore a bad
    // index.
    if (index < 0 || index >= Count())
        throw std::out_of_range("address book index " + std::to_string(index) + " names no entry");
    return items_[static_cast<size_t>(index)];
}

void PortAddrMgr::RemoveItem(int index)
{
    if (index >= 0 && index < Count())
        items_.erase(items_.begin() + index);
}

void PortAddrMgr::InsertItem(int index, const std::string &address, const std::string &description, int port)
{
    // In an empty book the index is ignored and the entry becomes the first. Otherwise an index
    // equal to Count() appends: with two entries, 2 adds at the end and 3 does nothing.
    if (items_.empty())
        AddItem(address, description, port);
    else if (index >= 0 && index <= Count())
        items_.insert(items_.begin() + index, _item{address, description, port});
}

void PortAddrMgr::SetItem(int index, const std::string &address, const std::string &description, int port)
{
    if (index >= 0 && index < Count())
        items_[static_cast<size_t>(index)] = _item{address, description, port};
}

int PortAddrMgr::IndexOf(const std::string &address) const
{
    // The comparison is exact, including case, and the first of several equal addresses is
    // returned.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].address == address)
            return static_cast<int>(i);
    return -1;
}

int PortAddrMgr::SaveToFile(const std::string &fileName)
{
    const QString path = QDir(folder_).filePath(QString::fromStdString(fileName));
    // LoadFromFile() lists the paths it refused. Saving over such a file would replace entries
    // that were not read with the few held in memory.
    if (unreadFiles_.contains(path)) {
        lastError_ = QStringLiteral("The address book \"%1\" could not be read whole when it was opened, so it is not "
                                    "written over; the change is not kept in the file.")
                         .arg(QDir::toNativeSeparators(path));
        return -1;
    }
    QByteArray text;
    // An entry becomes a line such as "host,Lab,80", the form that LoadFromFile() splits again.
    // The whole book is put together first and written in one go.
    for (const _item &item : items_)
        text += QByteArray::fromStdString(item.address) + ',' + QByteArray::fromStdString(item.description) + ',' +
                QByteArray::number(item.port) + '\n';
    platform::FileSaver file(path);
    // The steps run in this order and stop at the first failure, so Commit() is reached only after
    // a complete write.
    if (file.Open() && file.Write(text) && file.Commit()) {
        lastError_.clear();
        return 0;
    }
    lastError_ = QStringLiteral("The address book \"%1\" could not be written: %2").arg(QDir::toNativeSeparators(path), file.Reason());
    std::fprintf(stderr, "%s\n", qPrintable(lastError_));
    return -1;
}

bool PortAddrMgr::Refused(const std::string &fileName) const
{
    // Lets a caller tell a refused book from a missing one, as LoadFromFile() returns -1 for both.
    // The path is built the same way as there, so that the lookup matches.
    return unreadFiles_.contains(QDir(folder_).filePath(QString::fromStdString(fileName)));
}

int PortAddrMgr::LoadFromFile(const std::string &fileName)
{
    // The move comes before the existence test below, so a book found only in the old folder is
    // loaded in this same call.
    MoveLegacyBook(QString::fromStdString(fileName));
    const QString path = QDir(folder_).filePath(QString::fromStdString(fileName));
    // The entries go first, so a failed load leaves an empty book and not the previous one.
    // Dropping the path from the refused list gives a repaired file a new chance.
    items_.clear();
    unreadFiles_.removeAll(path);
    // A book that is there but cannot be read whole is refused: the book stays empty and
    // the file is never written over, so no entry of it is lost.
    const auto refuse = [&](const QString &why) {
        // Lines before the failure may already have been added, so they are removed again.
        items_.clear();
        unreadFiles_ << path;
        lastError_ = QStringLiteral("The address book \"%1\" %2 It is not used, and not written over.")
                         .arg(QDir::toNativeSeparators(path), why);
        std::fprintf(stderr, "%s\n", qPrintable(lastError_));
        return -1;
    };
    QFile file(path);
    // A missing file is not put on the refused list, so the first save can create it.
    if (!file.exists()) {
        lastError_ = QStringLiteral("fail to open file");
        std::fprintf(stderr, "fail to open file\n");
        return -1;
    }
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("could not be opened: %1.").arg(file.errorString()));
    if (file.size() > kMaxFileBytes)
        return refuse(QStringLiteral("is larger than %1 bytes.").arg(kMaxFileBytes));
    // A buffer of the file's size rather than of the limit (a megabyte for every book).
    const QByteArray content = file.read(std::min(file.size(), kMaxFileBytes) + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("could not be read: %1.").arg(file.errorString()));
    // For a file whose size was exactly the limit, one byte more was requested, so growth since
    // the size check is still noticed here.
    if (content.size() > kMaxFileBytes)
        return refuse(QStringLiteral("is larger than %1 bytes.").arg(kMaxFileBytes));
    for (QByteArray line : content.split('\n')) {
        // The split is at the line feed alone, so a file with CR LF line ends leaves a carriage
        // return that would otherwise stay on the line.
        if (line.endsWith('\r'))
            line.chop(1);
        // The newline that ends the file also produces an empty last piece, which is skipped here.
        if (line.isEmpty())
            continue;
        const SearchToken fields(line.toStdString(), ",", 4);  // a fourth field: not an entry
        int port = 0;
        // A line without exactly three fields or with an unusable port is passed over, and the
        // rest of the book still loads.
        if (fields.Count() != 3 || !LeadingPort(fields.GetToken(2), port))
            continue;
        // The test comes before the entry is added, so a book with exactly kMaxEntries entries is
        // accepted and one more refuses the file. Skipped lines do not count.
        if (Count() >= kMaxEntries)
            return refuse(QStringLiteral("holds more than %1 entries.").arg(kMaxEntries));
        AddItem(fields.GetToken(0), fields.GetToken(1), port);
    }
    lastError_.clear();
    return 0;
}

// --- AddressBookEditor -----------------------------------------------------------------

AddressBookEditor::AddressBookEditor(PortAddrMgr &book, QComboBox *ethAddr, QComboBox *comDesc, QLineEdit *ledPort)
    : book_(book), ethAddr_(ethAddr), comDesc_(comDesc), ledPort_(ledPort)
{
}

void AddressBookEditor::FormShow(const QString &storedAddress)
{
    // Only a refused book is worth a message; a missing one just means that nothing has been saved
    // yet.
    if (book_.LoadFromFile(PortAddrMgr::kFileName) != 0 && book_.Refused(PortAddrMgr::kFileName))
        Attention(book_.LastError());
    ethAddr_->clear();
    comDesc_->clear();
    for (int i = 0; i < book_.Count(); ++i) {
        // Both boxes are filled in book order, which establishes the rule that a row number is
        // also the entry's index.
        const _item item = book_.GetItem(i);
        comDesc_->addItem(QString::fromStdString(item.description));
        ethAddr_->addItem(QString::fromStdString(item.address));
    }
    // An address that is not in the book gives -1, which also clears the selection in both boxes.
    current_ = book_.IndexOf(storedAddress.toStdString());
    ethAddr_->setCurrentIndex(current_);
    comDesc_->setCurrentIndex(current_);
    if (current_ < 0) {
        // Nothing chosen, yet the address box shows the stored address.
        ethAddr_->setEditText(storedAddress);
        comDesc_->clearEditText();
    }
}

// Takes over the row on entering the box, because comDescKeyDown() uses current_ to decide which
// entry the typed text replaces.
void AddressBookEditor::comDescEnter() { current_ = comDesc_->currentIndex(); }

void AddressBookEditor::comDescSelect() { Selected(comDesc_, ethAddr_); }

void AddressBookEditor::ethAddrSelect() { Selected(ethAddr_, comDesc_); }

// Carries a choice made in one box over to the other and shows that entry's port. With no valid
// row the port text stays as it is.
void AddressBookEditor::Selected(QComboBox *chosen, QComboBox *other)
{
    current_ = chosen->currentIndex();
    other->setCurrentIndex(current_);
    if (current_ >= 0 && current_ < book_.Count())
        ledPort_->setText(QString::number(book_.GetItem(current_).port));
}

int AddressBookEditor::PortValue() const
{
    const QString text = ledPort_->text().trimmed();
    bool ok = false;
    const int port = text.toInt(&ok);
    // A number outside the range is rejected at once and not looked up as a service name: "70000"
    // gives -1. Text that is not a number goes to the lookup, where 0 counts as not found.
    if (ok)
        return port >= 0 && port <= 65535 ? port : -1;
    const quint16 service = ResolveServicePort(text);
    return service != 0 ? service : -1;
}

// Stops at the first problem, so the user sees one message at a time. The description is checked
// only on request, because AddAddress() uses the address in its place.
bool AddressBookEditor::Check(bool description)
{
    if (description && comDesc_->currentText().isEmpty()) {
        Attention(QStringLiteral("Description should not be empty, please input valid Description"));
        return false;
    }
    if (ethAddr_->currentText().isEmpty()) {
        Attention(QStringLiteral("IP Address should not be empty, please input valid IP Address"));
        return false;
    }
    if (ledPort_->text().isEmpty() || PortValue() < 0) {
        Attention(QStringLiteral("Port should not be empty, please input valid Port Value"));
        return false;
    }
    if (!Storable(ethAddr_->currentText()) || (description && !Storable(comDesc_->currentText()))) {
        Attention(QStringLiteral("The address book cannot hold a comma: please remove it from the IP Address and the "
                                 "Description"));
        return false;
    }
    return true;
}

void AddressBookEditor::Save()
{
    // A failed save is reported, but the change stays in the boxes and in the book in memory.
    if (book_.SaveToFile(PortAddrMgr::kFileName) != 0)
        Attention(book_.LastError());
}

void AddressBookEditor::AddAddress()
{
    const QString address = ethAddr_->currentText();
    // An address already in the book is left alone, so confirming it again neither duplicates the
    // entry nor replaces its description.
    if (book_.Contains(address.toStdString()))
        return;
    // With nothing chosen the entry goes to the top; otherwise it goes in front of the current
    // one. With current_ at 1 of three entries, the new one becomes entry 1 and the old entries 1
    // and 2 move to 2 and 3.
    if (current_ == -1)
        current_ = 0;
    const int port = PortValue();
    ethAddr_->insertItem(current_, address);
    // The address doubles as the description, and the same index is used for both boxes and the
    // book so that the rows stay aligned.
    comDesc_->insertItem(current_, address);
    comDesc_->setCurrentIndex(current_);
    book_.InsertItem(current_, address.toStdString(), address.toStdString(), port);
    Save();
}

void AddressBookEditor::ethAddrKeyPress()
{
    if (Check(false))
        AddAddress();
}

void AddressBookEditor::comDescKeyDown()
{
    if (!Check(true))
        return;
    // The texts are copied before the boxes change, because inserting items or setting the current
    // index can replace what an edit field shows.
    const QString description = comDesc_->currentText();
    const QString address = ethAddr_->currentText();
    const int port = PortValue();
    // Without a chosen row the input becomes a new first entry; with one, it replaces that entry
    // in place.
    if (current_ == -1) {
        current_ = 0;
        comDesc_->insertItem(0, description);
        ethAddr_->insertItem(0, address);
        comDesc_->setCurrentIndex(0);
        book_.InsertItem(0, address.toStdString(), description.toStdString(), port);
    } else {
        comDesc_->setItemText(current_, description);
        comDesc_->setCurrentIndex(current_);
        // The address list follows at once, so both boxes show what the book holds.
        if (current_ < ethAddr_->count())
            ethAddr_->setItemText(current_, address);
        book_.SetItem(current_, address.toStdString(), description.toStdString(), port);
    }
    Save();
}

// Rewrites the whole current entry and not just its port, so an address or description edited
// beforehand is kept as well.
void AddressBookEditor::ledPortKeyPress()
{
    if (!Check(true))
        return;
    if (current_ == -1)
        current_ = 0;
    const QString address = ethAddr_->currentText();
    const QString description = comDesc_->currentText();
    if (current_ < book_.Count()) {
        ethAddr_->setItemText(current_, address);
        comDesc_->setItemText(current_, description);
    }
    book_.SetItem(current_, address.toStdString(), description.toStdString(), PortValue());
    Save();
}

void AddressBookEditor::btnDeleteClick()
{
    if (ethAddr_->count() == 0 || current_ < 0)
        return;
    // Selected() sets current_ anew further down, so the row being deleted is held separately.
    const int index = current_;
    ethAddr_->removeItem(index);
    comDesc_->removeItem(index);
    book_.RemoveItem(index);
    // Both boxes select the same index again, and the entry now there shows its own port:
    // the port box never keeps the deleted entry's port beside another entry.
    ethAddr_->setCurrentIndex(index < ethAddr_->count() ? index : -1);
    // Deleting entry 1 of three selects the former entry 2, now at 1. Deleting the last row
    // selects nothing and sets current_ to -1.
    Selected(ethAddr_, comDesc_);
    if (ethAddr_->count() == 0) {
        ethAddr_->clearEditText();
        comDesc_->clearEditText();
    }
    Save();
}

// Adds a newly typed address when the dialog is confirmed. An empty or known address ends without
// a message, and PortValue() is tested before Check(), so an unusable port does not raise
// Check()'s message here.
void AddressBookEditor::AddAddressOnOk()
{
    if (ethAddr_->currentText().isEmpty() || book_.Contains(ethAddr_->currentText().toStdString()))
        return;
    // A port that is neither a number nor a service name is the connect's to report.
    if (PortValue() >= 0 && Check(false))
        AddAddress();
}

} // namespace commlib
