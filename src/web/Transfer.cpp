#include "web/Transfer.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "text/Codepage.h"
#include "web/TransferBackend.h"

namespace web {
namespace {

thread_local const std::atomic<bool>* t_abortFlag = nullptr;
thread_local TransferOutcome t_lastOutcome;

std::atomic<std::size_t> g_maxAnswerBytes{TransferLimits::kDefaultMaxAnswerBytes};
std::atomic<long> g_maxRequestMs{TransferLimits::kDefaultMaxRequestMs};

// Bytes that cannot stand literally in a request target: space, controls, non-ASCII, and the
// ASCII characters outside a URI's path and query ('#' would start a fragment and cut the rest
// off). '%' stays, since an address may already hold escapes.
bool needsEscape(unsigned char byte) {
    static constexpr std::string_view kOutsideUri = "#\"<>\\^`{|}";
    return byte <= 0x20 || byte >= 0x7F || kOutsideUri.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Certificates the tests trust instead of the system's store; empty: the system's store.
std::mutex g_certificateMutex;
std::string g_certificateAuthorityFile;

} // namespace

ScopedAbortFlag::ScopedAbortFlag(const std::atomic<bool>* flag) : m_previous(t_abortFlag) {
    t_abortFlag = flag;
}

ScopedAbortFlag::~ScopedAbortFlag() {
    t_abortFlag = m_previous;
}

bool ScopedAbortFlag::abortRequested() {
    return t_abortFlag != nullptr && t_abortFlag->load(std::memory_order_relaxed);
}

TransferOutcome lastTransferOutcome() {
    return t_lastOutcome;
}

TransferLimits transferLimits() {
    return {g_maxAnswerBytes.load(), g_maxRequestMs.load()};
}

void setTransferLimits(const TransferLimits& limits) {
    g_maxAnswerBytes = limits.maxAnswerBytes;
    g_maxRequestMs = limits.maxRequestMs;
}

void trustCertificatesOnlyFrom(const std::string& pemFile) {
    std::lock_guard lock(g_certificateMutex);
    g_certificateAuthorityFile = pemFile;
}

namespace detail {

void setLastTransferOutcome(const TransferOutcome& outcome) {
    t_lastOutcome = outcome;
}

std::optional<RequestAddresses> requestAddresses(const TransferRequest& request) {
    address::Reading target = address::parse(request.url, address::Purpose::Platform);
    if (!target.accepted())
        return std::nullopt;
    RequestAddresses addresses{std::move(target.address), std::nullopt};
    if (!request.proxy.empty()) {
        address::Reading proxy = address::parse(request.proxy, address::Purpose::Proxy);
        if (!proxy.accepted())
            return std::nullopt;
        addresses.proxy = std::move(proxy.address);
    }
    return addresses;
}

std::string trustedCertificatesFile() {
    std::lock_guard lock(g_certificateMutex);
    return g_certificateAuthorityFile;
}

TransferWatch::TransferWatch(const TransferTimeouts& timeouts, long connectDefaultMs)
    : m_connectMs(timeouts.connectMs < 0 ? connectDefaultMs : timeouts.connectMs),
      m_idleMs(timeouts.idleMs > 0 ? timeouts.idleMs : 0), m_bounded(timeouts.connectMs != 0 || timeouts.idleMs != 0),
      m_start(Clock::now()), m_deadline(m_start + std::chrono::milliseconds(transferLimits().maxRequestMs)),
      m_lastProgress(m_start) {}

bool TransferWatch::expired() const {
    const Clock::time_point now = Clock::now();
    if (!m_connected && m_connectMs > 0 && now - m_start > std::chrono::milliseconds(m_connectMs))
        return true;
    // Send and receive time-outs count time without progress, not the whole transfer.
    if (m_idleMs > 0 && m_connected && now - m_lastProgress > std::chrono::milliseconds(m_idleMs))
        return true;
    // A server that trickles bytes never trips the idle budget; this bound counts from the start.
    return m_bounded && now >= m_deadline;
}

std::string TransferWatch::expiryReason() const {
    const Clock::time_point now = Clock::now();
    if (!m_connected && m_connectMs > 0 && now - m_start > std::chrono::milliseconds(m_connectMs))
        return "no connection within " + std::to_string(m_connectMs) + " ms";
    if (m_idleMs > 0 && m_connected && now - m_lastProgress > std::chrono::milliseconds(m_idleMs))
        return "no data for " + std::to_string(m_idleMs) + " ms";
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - m_start).count();
    return "not finished within " + std::to_string(bound) + " ms";
}

std::string tooLargeReason() {
    return "the answer passed the bound of " + std::to_string(transferLimits().maxAnswerBytes) + " bytes";
}

std::string abortedReason() {
    return "the run was stopped";
}

std::string refusedAddressReason() {
    return "the address was refused before sending";
}

int TransferWatch::waitMs() const {
    return static_cast<int>(m_idleMs > 0 ? std::min<long>(m_idleMs, kPollIntervalMs) : kPollIntervalMs);
}

std::string wireText(std::string_view gbkText) {
    return text::gbkToUtf8(gbkText); // ASCII passes through unchanged
}

std::string wireUrl(std::string_view gbkUrl) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Like every text of the system, an address ends at its first NUL.
    const std::string bytes = wireText(gbkUrl.substr(0, gbkUrl.find('\0')));
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace detail
} // namespace web
