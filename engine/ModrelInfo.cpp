/*
 * Defines the package-description statics and reaches four of them by name. getField copies the
 * value into a Field variant; setField checks both the name and the variant's alternative before
 * moving the value in. resetStatics puts every field but description and version back to the
 * values they start with, and the registrar at the end runs it with the engine's other static
 * resets.
 */
#include "engine/ModrelInfo.hpp"

#include "engine/QVL.hpp"
#include "platform/core/StaticReset.hpp"

namespace com::quorvel::utils {

// The same default functions feed resetStatics, so a reset gives the values the program started
// with.
std::vector<std::string> ModrelInfo::tags = defaultTags();
std::vector<std::string> ModrelInfo::contributors = defaultContributors();
const std::string ModrelInfo::version = QVL::VERSION;
std::map<std::string, std::string> ModrelInfo::install = defaultInstall();
std::map<std::string, std::string> ModrelInfo::dependencies = defaultDependencies();

std::optional<ModrelInfo::Field> ModrelInfo::getField(std::string_view field) {
    if (field == "tags") return Field(tags);
    if (field == "contributors") return Field(contributors);
    if (field == "install") return Field(install);
    if (field == "dependencies") return Field(dependencies);
    return std::nullopt;
}

bool ModrelInfo::setField(std::string_view field, Field value) {
    // At most one of these pointers is non-null; it names the alternative the caller put in the
    // variant.
    auto* list = std::get_if<std::vector<std::string>>(&value);
    auto* record = std::get_if<std::map<std::string, std::string>>(&value);
    // A list sent under "install" or a record under "tags" matches no branch and returns false,
    // leaving every field unchanged.
    if (list && field == "tags")
        tags = std::move(*list);
    else if (list && field == "contributors")
        contributors = std::move(*list);
    else if (record && field == "install")
        install = std::move(*record);
    else if (record && field == "dependencies")
        dependencies = std::move(*record);
    else
        return false;
    return true;
}

// description and version are not touched here; version is const and keeps the value from
// QVL::VERSION.
void ModrelInfo::resetStatics() {
    name = "Quorvel";
    license = "MIT";
    tags = defaultTags();
    contributors = defaultContributors();
    releasenote = "See CHANGELOG.md";
    url = "https://quorvel.example.org";
    install = defaultInstall();
    dependencies = defaultDependencies();
}

}  // namespace com::quorvel::utils

namespace {
// Registered under StaticReset::ENGINE, so it runs wherever the engine's statics are reset.
platform::StaticReset::Registrar modrelInfoResetRegistration(platform::StaticReset::ENGINE,
                                                             &com::quorvel::utils::ModrelInfo::resetStatics);
}  // namespace
