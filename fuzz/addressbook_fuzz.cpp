// The address book file as the "Communications Setup" dialog opens it: a file that is too
// large leaves the book empty; otherwise only well-formed entries are taken (a port from 0
// to 65535, no comma or line break in a text), at most the book's limit of them, both
// boxes list every entry, and the book saved and opened again holds the same entries.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <string>
#include <vector>

#include "commlib/addressbook.h"
#include "fuzzenv.h"

namespace {

using commlib::PortAddrMgr;

std::vector<std::string> Entries(const PortAddrMgr &book)
{
    std::vector<std::string> entries;
    for (int i = 0; i < book.Count(); ++i) {
        const commlib::_item item = book.GetItem(i);
        entries.push_back(item.address + '\n' + item.description + '\n' + std::to_string(item.port));
    }
    return entries;
}

bool Storable(const std::string &text)
{
    return text.find_first_of(",\n") == std::string::npos;
}

// The dialog's boxes, made once: building widgets for every input would cost far more than
// the reading. Each run leaves them empty.
struct Boxes {
    QComboBox address, description;
    QLineEdit port;
};
Boxes *boxes = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzenv::Start();
    boxes = new Boxes;
    boxes->address.setEditable(true);
    boxes->description.setEditable(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzenv::SettleAtEnd settle;
    const QString folder = fuzzenv::Path("");
    fuzzenv::WriteFile(PortAddrMgr::kFileName, data, size);

    PortAddrMgr book;
    book.SetFolder(folder);
    book.SetLegacyFolder(fuzzenv::Path("legacy"));
    QComboBox &address = boxes->address;
    QComboBox &description = boxes->description;
    struct Empty {
        Boxes *boxes;
        ~Empty()
        {
            boxes->address.clear();
            boxes->description.clear();
            boxes->address.clearEditText();
            boxes->port.clear();
        }
    } empty{boxes};
    commlib::AddressBookEditor editor(book, &address, &description, &boxes->port);
    editor.FormShow(QStringLiteral("10.0.0.1"));

    FUZZ_CHECK(book.Count() <= PortAddrMgr::kMaxEntries);
    if (static_cast<qint64>(size) > PortAddrMgr::kMaxFileBytes)
        FUZZ_CHECK(book.Count() == 0 && !book.LastError().isEmpty());
    FUZZ_CHECK(address.count() == book.Count() && description.count() == book.Count());
    for (int i = 0; i < book.Count(); ++i) {
        const commlib::_item item = book.GetItem(i);
        FUZZ_CHECK(item.port >= 0 && item.port <= 65535);
        FUZZ_CHECK(Storable(item.address) && Storable(item.description));
        FUZZ_CHECK(address.itemText(i) == QString::fromStdString(item.address));
    }

    const std::vector<std::string> held = Entries(book);
    FUZZ_CHECK(book.SaveToFile("saved.cfg") == 0);
    PortAddrMgr reopened;
    reopened.SetFolder(folder);
    reopened.SetLegacyFolder(fuzzenv::Path("legacy"));
    FUZZ_CHECK(reopened.LoadFromFile("saved.cfg") == 0);
    FUZZ_CHECK(Entries(reopened) == held);
    return 0;
}
