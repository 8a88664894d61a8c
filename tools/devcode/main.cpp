// Sets the developer access code of an installation: reads the code from standard input
// and writes its salted hash to "developer.access" in the program's folder (or to the
// file given as the argument). The code itself is stored nowhere.
#include "platform/Files.h"
#include "platform/SecretHash.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [file]   (the code is read from standard input)\n", argv[0]);
        return 2;
    }
    std::string code;
    std::getline(std::cin, code);
    while (!code.empty() && (code.back() == '\r' || code.back() == ' ' || code.back() == '\t'))
        code.pop_back();
    if (code.empty()) {
        std::fprintf(stderr, "No code given.\n");
        return 2;
    }
    const std::optional<SecretHash::Hash> hash = SecretHash::Make(code);
    if (!hash) {
        std::fprintf(stderr, "No random salt could be had.\n");
        return 1;
    }
    const std::string path = argc == 2 ? argv[1] : Files::ProgramFolder() + "/developer.access";
    const std::string line = SecretHash::Format(*hash) + "\n";
    std::string error;
    if (!Files::WriteAtomic(path, line.data(), line.size(), &error, Files::Access::Shared)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
