#pragma once
// The question extract asks before replacing a file, shared by the zip and the other
// formats: "Replace NAME? [y]es, [n]o, [A]ll, [N]one". All and None are kept for the
// rest of the run; without a terminal every answer is no.

#include <string>

namespace quiba::cli {

class Session;

class OverwriteQuestion {
public:
    bool Ask(Session& session, const std::string& name);

private:
    bool all_ = false;
    bool none_ = false;
};

}  // namespace quiba::cli
