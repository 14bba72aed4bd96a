// The precompiled header's own translation unit: the test programs reuse it.
