#pragma once
// How entities draw: BUFFER draws in software into the screen's back buffer; HARDWARE queues
// tiles of texture sheets and draws them in batches (the engine's default).
namespace com::quorvel {

enum class RenderMode { BUFFER = 0, HARDWARE = 1 };

}  // namespace com::quorvel
