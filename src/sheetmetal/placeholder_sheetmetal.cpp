// placeholder until the sheet-metal services land
