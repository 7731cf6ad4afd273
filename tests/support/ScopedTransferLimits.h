#pragma once

#include "web/Transfer.h"

namespace testsupport {

/// Sets the bounds every request is held to for the life of one test and restores the ones
/// before it when it goes, a failed assertion's early return included. Link `web`.
class ScopedTransferLimits {
public:
    explicit ScopedTransferLimits(web::TransferLimits limits) { web::setTransferLimits(limits); }
    ~ScopedTransferLimits() { web::setTransferLimits(m_saved); }
    ScopedTransferLimits(const ScopedTransferLimits&) = delete;
    ScopedTransferLimits& operator=(const ScopedTransferLimits&) = delete;

    /// The bounds that were in force before this object.
    const web::TransferLimits& saved() const { return m_saved; }

private:
    web::TransferLimits m_saved = web::transferLimits();
};

} // namespace testsupport
