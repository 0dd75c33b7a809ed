#pragma once

// The root of the framework's polymorphic classes (streams, event targets,
// threads, storables, reference-counted handles, synchronisation objects):
// such objects are deleted through this virtual destructor.
class MObject {
public:
    MObject() = default;
    MObject(const MObject&) = default;
    MObject& operator=(const MObject&) = default;
    virtual ~MObject() = default;
};
