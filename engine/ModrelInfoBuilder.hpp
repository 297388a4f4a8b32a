#pragma once
// Stands beside ModrelInfo as the type its package description is built with; it holds nothing
// and nothing creates one.
namespace com::quorvel::utils {

class ModrelInfoBuilder {};

}  // namespace com::quorvel::utils
