/* The module is the adapter library; this file only gives the shared library target a source. */
