#!/usr/bin/env bash
# Placeholder until the fuzz target lands: nothing to run yet.
exit 0
