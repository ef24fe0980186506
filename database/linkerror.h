#pragma once
// A failed transaction on the link to the analyzer: the one exception type of the link. The
// library binding throws it with the library's result code and the library's own text for
// it; the request codec throws it with its own codes for a reply it cannot take or a value it
// cannot send. The text is what the user is told.
#include <stdexcept>
#include <string>

// Codes of the request layer. 1 to 6 are the library's result codes; the codec adds its own
// above 20.
namespace commerr {
constexpr int kInvalidResponse = 2;     // library: "Invalid response was received."
constexpr int kNoResponse = 4;          // library: "No Response from unit."
constexpr int kPortNotOpen = 5;         // library: "Com port not open."
constexpr int kCancelledByUser = 6;     // library: "Cancelled by user."
constexpr int kUnexpectedType = 21;     // the reply did not carry request type + 1
constexpr int kTextTooLong = 23;        // a text point value longer than 20 characters
constexpr int kTextNotHeld = 24;        // a text point value with a character the analyzer cannot hold

// The codec's text of one of its own codes; empty for any other code.
std::string CodecText(int code);
} // namespace commerr

class LinkError : public std::runtime_error {
public:
    LinkError(int code, const std::string &text) : std::runtime_error(text), code_(code) {}
    // One of the codec's own codes, with the codec's text.
    static LinkError Codec(int code) { return LinkError(code, commerr::CodecText(code)); }

    int Code() const { return code_; }
    // The user gave the transaction up (or the program is closing): no error to report.
    bool Cancelled() const { return code_ == commerr::kCancelledByUser; }
    // The link itself is down (the port is closed, or the analyzer does not answer at all),
    // as against a reply the analyzer refused.
    bool LinkDown() const { return code_ == commerr::kPortNotOpen || code_ == commerr::kNoResponse; }

private:
    int code_;
};
