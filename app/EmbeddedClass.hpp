#pragma once
// The shape of every class generated from a line of app/embedded/list.txt: Base<cppName> (the
// family of its kind, which reads the resource) named as the line names it. CLASS_NAME is the asset
// class name as the program knows it; C++ reserves names with double underscores, so cppName drops
// them.
#define TESSALINES_EMBEDDED_CLASS(Base, cppName, className, resource) \
    class cppName : public Base<cppName> {                            \
    public:                                                           \
        static constexpr const char* CLASS_NAME = className;          \
        static constexpr const char* resourceName = resource;         \
        using Base::Base;                                             \
    };
