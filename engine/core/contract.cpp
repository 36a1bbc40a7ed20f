/*
 * Throws the message as a ContractViolation, so a failed verify never returns.
 */
#include "engine/core/contract.h"

namespace vorlix {

void contract_failure(std::string const& message) {
    throw ContractViolation(message);
}

} // namespace vorlix
