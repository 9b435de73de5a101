// placeholder until this stand-in lands
